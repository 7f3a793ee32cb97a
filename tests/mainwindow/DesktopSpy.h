/*
 * While it lives, registers itself as the handler for five URL schemes, so each address of those
 * schemes passed to QDesktopServices::openUrl is appended to opened instead of reaching the
 * desktop.
 */
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// Records every address handed to the desktop while it lives.
class DesktopSpy : public QObject
{
    Q_OBJECT
public:
    DesktopSpy()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~DesktopSpy() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    DesktopSpy(const DesktopSpy&) = delete;
    DesktopSpy& operator=(const DesktopSpy&) = delete;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }

private:
    // Only these schemes are captured; an address with any other scheme is not recorded.
    static constexpr const char* kSchemes[] = {"http", "https", "mailto", "ftp", "file"};
};
