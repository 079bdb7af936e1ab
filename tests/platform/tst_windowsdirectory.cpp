// Where the Windows directory is, and how GetWindowsDirectory hands it over.

#include "platform/windowsdirectory.h"

#include <QDir>
#include <QTest>

namespace {

void setOrUnset(const char* name, const QString& value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

}  // namespace

class WindowsDirectory : public QObject {
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void bufferTooSmall();
};

void WindowsDirectory::lookup_data()
{
    QTest::addColumn<QString>("kelvoWindir");
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("expected");
    const QString home = QStringLiteral("/home/user");
    QTest::newRow("KELVO_WINDIR first") << "/srv/win"
                                        << "/xdg"
                                        << "/srv/win";
    QTest::newRow("trailing slashes dropped") << "/srv/win//" << QString() << "/srv/win";
    QTest::newRow("root stays root") << "/" << QString() << "/";
    QTest::newRow("empty KELVO_WINDIR ignored") << ""
                                                << "/xdg"
                                                << "/xdg/kelvo";
    QTest::newRow("XDG_CONFIG_HOME") << QString() << "/xdg/"
                                     << "/xdg/kelvo";
    QTest::newRow("relative XDG_CONFIG_HOME ignored") << QString() << "xdg" << home + "/.config/kelvo";
    QTest::newRow("home config") << QString() << QString() << home + "/.config/kelvo";
    QTest::newRow("relative KELVO_WINDIR made absolute") << "win" << QString() << QDir::currentPath() + "/win";
}

void WindowsDirectory::lookup()
{
    QFETCH(QString, kelvoWindir);
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, expected);
    setOrUnset("KELVO_WINDIR", kelvoWindir);
    setOrUnset("XDG_CONFIG_HOME", xdgConfigHome);
    qputenv("HOME", "/home/user");

    QCOMPARE(windowsDirectoryPath(), expected);
    QString buffer;
    QCOMPARE(GetWindowsDirectory(buffer, 145), int(expected.size()));
    QCOMPARE(buffer, expected);
}

void WindowsDirectory::bufferTooSmall()
{
    qputenv("KELVO_WINDIR", "/srv/win");
    QString buffer = QStringLiteral("old");
    QCOMPARE(GetWindowsDirectory(buffer, 8), 9);
    QCOMPARE(buffer, QStringLiteral("old"));
    QCOMPARE(GetWindowsDirectory(buffer, 9), 8);
    QCOMPARE(buffer, QStringLiteral("/srv/win"));
}

QTEST_GUILESS_MAIN(WindowsDirectory)
#include "tst_windowsdirectory.moc"
