#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <memory>

class QSvgRenderer;

class QMenu;
class QKeyEvent;

// The workspace behind the child windows: white, with the workspace picture
// centred on it.
class Workspace : public QMdiArea
{
    Q_OBJECT
public:
    explicit Workspace(QWidget* parent = nullptr);
    // Defined where the renderer's type is complete.
    ~Workspace() override;
    void setPicture(const QString& svgPath); // throws AppError when it cannot be read
    bool hasPicture() const { return m_picture != nullptr; }

    // Child windows side by side, or one above the other, each filling the
    // workspace's height (width) but never smaller than its window allows;
    // what does not fit is reached by scrolling. Lines up minimised children
    // along the bottom.
    void tileVertically();
    void tileHorizontally();
    void cascade();
    void arrangeIcons();

    // A child window opens where it was closed last, at that size (also in a
    // later run), when that still lies inside the workspace and is no smaller
    // than the window allows; closing it remembers the place.
    void keepPlace(QMdiSubWindow* window);
    void restorePlace(QMdiSubWindow* window);
    static QString placeKey(const QMdiSubWindow* window);

    // The smallest size of a child window's frame: what its window declares
    // (minimum size or the minimum its layout needs) plus the frame and title bar.
    static QSize smallestSize(const QMdiSubWindow* window);

    // Lengths of `count` windows that share `total` pixels as evenly as their
    // smallest lengths allow; more than `total` when those do not fit.
    static QList<int> shareLengths(int total, const QList<int>& smallest);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void tile(Qt::Orientation direction);
    QList<QMdiSubWindow*> arrangeable();
    void scrollToOrigin();

    std::unique_ptr<QSvgRenderer> m_picture;
};

// The program's multiple-document main window with every menu command.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);

    Workspace* workspace() const { return m_workspace; }

    // Opens the named working window as a child window, or brings an open one to
    // the front, then cascades. Returns the window, or nullptr when none opened.
    QWidget* showChild(const QString& name);

    // The caption for a company name: title, version major.minor.0, four blanks.
    static QString captionFor(const QString& company);

    // The main window of this run, when one is loaded.
    static frmMain* find();

    // True when a child window holds typed input that is not saved: an enabled,
    // editable text box whose text was typed (modified) since it was last set.
    bool hasUnsavedInput() const;

    // The one way out for "eXit", Ctrl+X and the close box: ends the program
    // through ShutDown, after one question when input would be lost. False when
    // the operator chose to stay.
    bool exitProgram();

    // The control of the active child window that an Alt+letter key belongs to:
    // a visible, enabled button with that access key, or a label whose buddy
    // takes the focus. Null when the key is no access key there, so that the
    // menu bar keeps it.
    QWidget* accessKeyTarget(const QKeyEvent* key, const QWidget* focus) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Check
    {
        qint16 selector;
        const char* message;
    };

    void Form_Load();
    void buildMenus();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption);
    void addSeparator(QMenu* menu, const char* name);
    void fillWindowList();

    // Makes the command's checks in order; false (after its message) when one fails.
    bool passesChecks(std::initializer_list<Check> checks);
    void openChecked(const QString& window, std::initializer_list<Check> checks);

    void mnuFileAddTech_Click();
    void mnuFileAddLocation_Click();
    void mnuFileExit_Click();
    // A box that shows text keeps Ctrl+X; from any other control of the window
    // (button, option button, list, drop-down list, the workspace) it is eXit.
    static bool keepsCutKey(const QWidget* widget);
    bool mayExit();
    void mnuReport_Click(const QString& action);

    Workspace* m_workspace = nullptr;
    QMenu* m_windowsMenu = nullptr;
    QList<QAction*> m_windowListActions;
};
