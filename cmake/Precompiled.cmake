# Precompiled headers. Every test file parsed GoogleTest, GoogleMock and the Qt
# headers again; one set compiled once per build does that work once.
#
# The program's own libraries get theirs only when CORVANE_PCH_PROGRAM is on:
# a header that the precompiled set brings in hides a missing #include, so the
# normal build compiles them without and fails on one. CI turns it on in the
# sanitizer build only, whose meaning does not depend on the includes.
option(CORVANE_PCH "Precompiled headers for the test suites and benchmarks" ON)
option(CORVANE_PCH_PROGRAM "Precompiled headers for the program's own libraries too" OFF)

set(CORVANE_PCH_QT_CORE
  <QString> <QStringList> <QByteArray> <QList> <QHash> <QVariant> <QDate> <QDateTime>
  <QDir> <QFile> <QFileInfo> <QTemporaryDir> <QObject> <QCoreApplication> <QProcess>
  <QPointer> <QTimer>)
set(CORVANE_PCH_STD <algorithm> <array> <functional> <memory> <optional> <string> <vector>)
set(CORVANE_PCH_QT_WIDGETS
  <QApplication> <QWidget> <QDialog> <QLabel> <QPushButton> <QLineEdit> <QTextEdit>
  <QComboBox> <QCheckBox> <QRadioButton> <QTreeView> <QHeaderView> <QHBoxLayout>
  <QVBoxLayout> <QMenu> <QAction> <QStandardItemModel>)
# The component's headers that most files of the tests and windows include.
set(CORVANE_PCH_COMPONENT <AppError.h> <DbConnection.h> <Storage.h> <Jobs.h> <Recordset.h>)
# The set-up library's, which the suites link and the program never does.
set(CORVANE_PCH_SETUP <Installation.h>)

# The suites' set is compiled once, in a target of its own that every suite
# reuses. GCC refuses a precompiled header when a macro it was compiled with is
# defined differently in the file using it (-Winvalid-pch says so), so the
# holder carries only the definitions all suites share: not QtTest's
# QT_TESTCASE_BUILDDIR, which Qt sets per folder, nor a suite's own paths.
function(corvane_test_pch_holder)
  if(CORVANE_PCH)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/corvane_test_pch.cpp
         "// Compiles the test suites' precompiled headers.\n")
    add_library(corvane_test_pch OBJECT ${CMAKE_CURRENT_BINARY_DIR}/corvane_test_pch.cpp)
    target_link_libraries(corvane_test_pch PRIVATE corvane_shared tessaly_setup GTest::gtest
      GTest::gmock)
    target_precompile_headers(corvane_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
      ${CORVANE_PCH_STD} ${CORVANE_PCH_QT_CORE} ${CORVANE_PCH_QT_WIDGETS}
      ${CORVANE_PCH_COMPONENT} ${CORVANE_PCH_SETUP})
  endif()
endfunction()
function(corvane_test_pch target)
  if(CORVANE_PCH)
    target_precompile_headers(${target} REUSE_FROM corvane_test_pch)
  endif()
endfunction()

# The window libraries' set lives in corvane_shared, which each of them links.
function(corvane_program_pch target)
  if(CORVANE_PCH_PROGRAM)
    if(target STREQUAL "corvane_shared")
      target_precompile_headers(${target} PRIVATE ${CORVANE_PCH_STD} ${CORVANE_PCH_QT_CORE}
        ${CORVANE_PCH_QT_WIDGETS} ${CORVANE_PCH_COMPONENT})
    else()
      target_precompile_headers(${target} REUSE_FROM corvane_shared)
    endif()
  endif()
endfunction()
