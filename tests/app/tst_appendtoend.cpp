// The real program under X as a separate process (a crash is a failed test, not a lost one),
// and on the session's private bus a later start and a media-player client (gdbus, as
// media-key daemons speak to players) reaching the running window.

#include "appwindow.h"
#include "contentcontroller.h"
#include "layoutstate.h"
#include "mediagenerator.h"
#include "mprisservice.h"
#include "rtsptestserver.h"
#include "singleinstance.h"
#include "testhttpserver.h"
#include "videometadata.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QProcess>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <filesystem>

using namespace marquetrix;
using namespace marquetrix::test;

namespace {

const QString program = QStringLiteral(MARQUETRIX_BINARY);

// Column ranges at least 5 wide in which some row has red: each quadrant clip shows red in
// its top-left quarter, so two tiles side by side give two ranges.
QList<QPair<int, int>> redColumnRanges(const QImage &image)
{
    QList<QPair<int, int>> ranges;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        bool red = false;
        for (int y = 0; x < image.width() && y < image.height() && !red; ++y)
            red = AppWindow::near(image.pixel(x, y), QColor(208, 48, 48), 48);
        if (red && start < 0)
            start = x;
        if (!red && start >= 0 && x - start >= 5)
            ranges.append({start, x});
        if (!red)
            start = -1;
    }
    return ranges;
}

// The whole screen at a quarter of its size, for quick looks.
QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().scaled(480, 270);
}

bool stops(QProcess &app)
{
    app.terminate();
    return app.waitForFinished(15000) && app.exitStatus() == QProcess::NormalExit &&
           app.exitCode() == 0;
}

// A call to the window's media-player interface, as a client makes it; the reply as gdbus
// prints it.
QString mpris(const QStringList &call)
{
    QProcess gdbus;
    gdbus.start("gdbus",
                QStringList{"call", "--session", "--dest", "org.mpris.MediaPlayer2.marquetrix",
                            "--object-path", "/org/mpris/MediaPlayer2", "--method"} +
                    call);
    // The window answers from this process's event loop.
    if (!QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 10000))
        return "(no answer)";
    return QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError());
}

QString playerProperty(const QString &name)
{
    return mpris({"org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player", name});
}

bool allPlaying(const AppWindow &app, bool playing)
{
    const auto &tiles = app.layoutState()->videoMetas();
    return !tiles.isEmpty() && std::all_of(tiles.cbegin(), tiles.cend(), [&](const auto &tile) {
        return tile->playing() == playing;
    });
}

// A copy of `source` in which `hidden` (a path below it) is missing, made of links.
bool mirrorWithout(const QString &source, const QString &target, const QString &hidden)
{
    bool ok = QDir().mkpath(target);
    for (const QFileInfo &entry :
         QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString path = entry.absoluteFilePath();
        const QString copy = target + '/' + entry.fileName();
        if (path != hidden)
            ok = ok && (hidden.startsWith(path + '/') ? mirrorWithout(path, copy, hidden)
                                                      : QFile::link(path, copy));
    }
    return ok;
}

} // namespace

class TestAppEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_landscape =
            m_media.clip({.size = {640, 360}, .seconds = 30, .pattern = ClipPattern::Quadrants});
        const QString portrait =
            m_media.clip({.size = {360, 640}, .seconds = 30, .pattern = ClipPattern::Quadrants});
        QVERIFY2(!m_landscape.isEmpty() && !portrait.isEmpty(), qPrintable(m_media.failure()));
        m_dir = QFile::encodeName(m_media.directory());
        // Names a file system takes and a URL does not carry as they are: bytes that are not
        // UTF-8 (Latin-1 "été"), blanks around the name.
        const auto path = [](const QByteArray &bytes) {
            return std::filesystem::path(bytes.toStdString());
        };
        std::filesystem::copy_file(path(QFile::encodeName(m_landscape)),
                                   path(m_dir + "/\xe9t\xe9.mp4"));
        std::filesystem::copy_file(path(QFile::encodeName(portrait)),
                                   path(m_dir + "/ portrait .mp4 "));
        QVERIFY2(m_rtsps.start({.tls = true, .clip = m_landscape}), qPrintable(m_rtsps.failure()));
        for (const char *name : {"b c.mp4", "d.mp4", "e.mp4"})
            QVERIFY(QFile::copy(m_landscape, m_media.directory() + '/' + name));
    }

    // Every start without videos would open those the one before left behind.
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data->path()));
    }

    void windowShowsTheClipsGiven_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<int>("tiles");
        // A line the log must hold: the notice's text for an item that failed.
        QTest::addColumn<QByteArray>("logged");
        const QByteArray url = "file://" + m_dir.toPercentEncoding("/");
        QTest::newRow("paths, a missing file and a folder between")
            << QList<QByteArray>{"--", QFile::encodeName(m_landscape), m_dir + "/missing.mp4",
                                 m_dir, m_dir + "/ portrait .mp4 "}
            << 2 << "Cannot open " + m_dir + ": it is a folder";
        QTest::newRow("file URLs, names not UTF-8, one of a missing file")
            << QList<QByteArray>{url + "/%E9t%E9.mp4", url + "/gone.mp4",
                                 url + "/%20portrait%20.mp4%20"}
            << 2 << "File not found: " + m_dir + "/gone.mp4";
        QTest::newRow("rtsps link")
            << QList<QByteArray>{m_rtsps.url().toEncoded()} << 1 << QByteArray();
        // Run in the clips' folder: relative paths, and one that names no file (not a host).
        QTest::newRow("relative paths, name not UTF-8, a link of a kind not played")
            << QList<QByteArray>{"sub/clip.mp4", "\xe9t\xe9.mp4", "ftp://me:pw7Qz@nas/a.mp4"} << 1
            << QByteArray("Cannot open ftp://me@nas/a.mp4: links of this kind are not supported");
    }

    void windowShowsTheClipsGiven()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(int, tiles);
        QFETCH(QByteArray, logged);
        QVERIFY(redColumnRanges(screen()).isEmpty());
        // The shell turns each escaped argument back into its bytes (QProcess would encode text):
        // bytes outside ASCII as octal escapes for `printf %b`.
        QStringList shellArguments{
            "-c",
            "for a; do set -- \"$@\" \"$(printf '%b' \"$a\")\"; shift; done; exec \"$0\" \"$@\"",
            program};
        for (const QByteArray &argument : arguments) {
            QString escaped;
            for (const char c : argument)
                escaped += uchar(c) < 0x80 ? QString(QLatin1Char(c))
                                           : QString("\\0%1").arg(uchar(c), 3, 8, QChar('0'));
            shellArguments.append(escaped);
        }
        QProcess app;
        app.setWorkingDirectory(QFile::decodeName(m_dir));
        QByteArray log;
        connect(&app, &QProcess::readyReadStandardError, &app,
                [&] { log += app.readAllStandardError(); });
        app.start("/bin/sh", shellArguments);
        QVERIFY(app.waitForStarted(10000));

        QList<QPair<int, int>> ranges;
        const auto tilesShown = [&] {
            const QImage shot = screen();
            ranges = redColumnRanges(shot);
            // Every tile shows its whole picture: white quadrants too.
            return ranges.size() == tiles && AppWindow::share(shot, shot.rect(), [](QRgb p) {
                                                 return AppWindow::near(p, Qt::white, 50);
                                             }) > 0.01;
        };
        // Judged on the shot that showed them, not on a second look: a live tile that learns
        // its picture size after its first pictures restarts once, black for a moment (QTRY
        // then reported a timeout that had not passed).
        const QDeadlineTimer deadline(45000);
        bool shown = false;
        while (!(shown = tilesShown() && log.contains(logged)) && !deadline.hasExpired())
            QTest::qWait(100);
        QVERIFY2(shown, log.constData());
        // Tiles stand apart, side by side.
        for (qsizetype i = 1; i < ranges.size(); ++i)
            QVERIFY(ranges.at(i - 1).second < ranges.at(i).first);
        // Nothing was taken for a web link, and no password is shown.
        QVERIFY2(!log.contains("https://") && !log.contains("pw7Qz"), log.constData());
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(stops(app));
    }

    // What the window showed when it was told to quit opens again on a start without arguments.
    void sessionComesBackOnTheNextStart()
    {
        // The tile's red quarter spans far more than the red of the logo the empty window shows.
        const auto oneTile = [] {
            const QList<QPair<int, int>> ranges = redColumnRanges(screen());
            return ranges.size() == 1 && ranges[0].second - ranges[0].first > 60;
        };
        QProcess app;
        for (const QStringList &arguments : {QStringList{m_landscape}, QStringList{}}) {
            QVERIFY(AppWindow::launch(app, program, arguments));
            QTRY_VERIFY_WITH_TIMEOUT(oneTile(), 20000);
            QVERIFY(stops(app));
        }
    }

    void quitsPromptlyWhileAStreamIsBusy()
    {
        // libVLC takes seconds to stop a playlist this long: waiting for it, quitting took
        // about 30 s, without it under 2 s, and over 4 s on a busy machine.
        const QString playlist = m_media.repeatingHlsPlaylist(10000);
        QVERIFY2(!playlist.isEmpty(), qPrintable(m_media.failure()));
        TestHttpServer http(m_media.directory());
        QVERIFY(http.start());
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program, {http.url(QFileInfo(playlist).fileName()).toString()});
        QVERIFY(app.waitForStarted(10000));
        // Past the playlist, the player fetches segments.
        QTRY_VERIFY_WITH_TIMEOUT(http.requestCount() > 3, 60000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(stops(app));
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }

    // The program in a Qt whose QML modules lack the one the toolkit's own file dialog is made
    // of, as on a machine without that package.
    void fileDialogWithoutItsModuleIsRefused()
    {
        QTemporaryDir scratch;
        const QString modules = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
        QVERIFY(
            mirrorWithout(modules, scratch.filePath("qml"), modules + "/Qt/labs/folderlistmodel"));
        QVERIFY(QFile::copy(program, scratch.filePath("marquetrix")));
        QFile conf(scratch.filePath("qt.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QString("[Paths]\nPrefix=%1\nPlugins=%2\nQmlImports=%3\n")
                       .arg(QLibraryInfo::path(QLibraryInfo::PrefixPath),
                            QLibraryInfo::path(QLibraryInfo::PluginsPath), scratch.filePath("qml"))
                       .toUtf8());
        conf.close();
        QProcess app;
        const auto kill = qScopeGuard([&] { app.kill(), app.waitForFinished(); });
        QVERIFY(AppWindow::launch(app, scratch.filePath("marquetrix")));
        AppWindow::xdotool({"key", "--clearmodifiers", "ctrl+o"});
        QString log;
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += QString::fromUtf8(app.readAllStandardError()),
             log.contains("Cannot show the file dialog") || app.state() != QProcess::Running),
            15000);
        QVERIFY2(log.contains("Qt.labs.folderlistmodel"), qPrintable(log));
        QTest::qWait(500);
        QVERIFY(stops(app));
    }

    // With the desktop's own file dialog, which takes the focus from the window while it is up.
    void desktopFileDialogOpensIntoItsWindow()
    {
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           "/platformthemes/libqgtk3.so"))
            QSKIP("needs the GTK platform theme (scripts/install-deps)");
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORMTHEME", "gtk3");
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        const auto kill = qScopeGuard([&] { app.kill(), app.waitForFinished(); });
        QVERIFY(AppWindow::launch(app, program));
        QTest::qWait(1000);
        AppWindow::xdotool({"key", "--clearmodifiers", "ctrl+o"});
        QVERIFY(
            AppWindow::xdotool({"search", "--sync", "--onlyvisible", "--name", "^Open Files$"}));
        QTest::qWait(1000);
        AppWindow::xdotool({"key", "--clearmodifiers", "ctrl+l"});
        AppWindow::xdotool({"type", "--delay", "10", m_landscape});
        // The dialog completes the typed path first.
        QTest::qWait(1000);
        AppWindow::xdotool({"key", "Return"});
        // The clip plays in the window: its red quadrant fills a good part of the screen.
        QTRY_VERIFY_WITH_TIMEOUT(redColumnRanges(screen()).size() == 1, 20000);
        QVERIFY(stops(app));
    }

    // As a file manager's "Open With" does: a relative name (from the later start's own
    // directory), a file:// link and an absolute path become tiles of the running window in
    // the order given, and the later start exits at once without a window of its own.
    void laterStartHandsItsItemsOver()
    {
        AppWindow app;
        QVERIFY2(app.start({m_landscape}), qPrintable(app.failure()));
        SingleInstance instance;
        QVERIFY(instance.claim());
        instance.serve(app.controller(), app.window());
        QTRY_COMPARE(app.tileCount(), 1);

        QProcess later;
        later.setWorkingDirectory(m_media.directory());
        QElapsedTimer took;
        took.start();
        later.start(program,
                    {"b c.mp4", QUrl::fromLocalFile(m_media.directory() + "/d.mp4").toString(),
                     m_media.directory() + "/e.mp4"});
        QTRY_VERIFY_WITH_TIMEOUT(later.state() == QProcess::NotRunning, 10000);
        qInfo("The later start exited after %lld ms", took.elapsed());
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        QTRY_COMPARE(app.tileCount(), 4);
        QCOMPARE(app.titles().mid(1), QStringList({"b c.mp4", "d.mp4", "e.mp4"}));
    }

    // A window that holds the name but no longer answers (stopped, hung) must not keep the
    // user from opening videos: the later start gives up on it and opens its own window.
    void hungOwnerDoesNotBlockAStart()
    {
        QProcess owner;
        QProcess later;
        auto stop = qScopeGuard([&] {
            ::kill(static_cast<pid_t>(owner.processId()), SIGCONT);
            for (QProcess *process : {&owner, &later})
                process->kill(), process->waitForFinished();
        });
        owner.start(program);
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     "org.marquetrix.Marquetrix"),
                                 10000);
        ::kill(static_cast<pid_t>(owner.processId()), SIGSTOP);
        QVERIFY(AppWindow::launch(later, program, {m_landscape}));
        QCOMPARE(later.state(), QProcess::Running);
    }

    // Play-pause from the desktop acts on every tile, as the window's own Pause All does; the
    // status follows and its change is announced; the metadata names the first tile.
    void mediaKeysReachEveryTile()
    {
        AppWindow app;
        QVERIFY2(app.start({m_landscape, m_landscape}), qPrintable(app.failure()));
        MprisService service(app.controller(), app.window());
        QVERIFY(service.claim());
        QTRY_VERIFY(allPlaying(app, true));
        QTRY_VERIFY(playerProperty("PlaybackStatus").contains("'Playing'"));

        QProcess monitor;
        auto stopMonitor = qScopeGuard([&] { monitor.kill(), monitor.waitForFinished(); });
        // Line-buffered: to a pipe, gdbus would hold its output back.
        monitor.start("stdbuf", {"-oL", "gdbus", "monitor", "--session", "--dest",
                                 "org.mpris.MediaPlayer2.marquetrix"});
        QVERIFY(monitor.waitForStarted());
        QTest::qWait(300);

        mpris({"org.mpris.MediaPlayer2.Player.PlayPause"});
        QTRY_VERIFY(allPlaying(app, false));
        QTRY_VERIFY(playerProperty("PlaybackStatus").contains("'Paused'"));
        // The pictures stand still (the frame in flight when the call came may still land).
        QImage before;
        QTRY_VERIFY_WITH_TIMEOUT((before = app.grab(), QTest::qWait(500), app.grab() == before),
                                 5000);
        QByteArray announced;
        QTRY_VERIFY((announced += monitor.readAllStandardOutput()).contains("'Paused'"));

        mpris({"org.mpris.MediaPlayer2.Player.PlayPause"});
        QTRY_VERIFY(allPlaying(app, true));
        QTRY_VERIFY(app.grab() != before);

        const QString metadata = playerProperty("Metadata");
        QVERIFY2(metadata.contains(app.titles().constFirst()), qPrintable(metadata));
        QVERIFY2(metadata.contains("'mpris:length': <int64 30"), qPrintable(metadata));

        // What a desktop widget reads first, and what it may do besides play and pause.
        const QString player = mpris({"org.freedesktop.DBus.Properties.GetAll",
                                      "org.mpris.MediaPlayer2.Player"});
        QVERIFY2(player.contains("'CanGoNext': <false>") && player.contains("'CanPlay': <true>") &&
                     player.contains("'Position': <int64 "),
                 qPrintable(player));
        const QString root =
            mpris({"org.freedesktop.DBus.Properties.GetAll", "org.mpris.MediaPlayer2"});
        QVERIFY2(root.contains("'DesktopEntry': <'org.marquetrix.Marquetrix'>") &&
                     root.contains("'rtsp'") && root.contains("'video/mp4'"),
                 qPrintable(root));
        mpris({"org.freedesktop.DBus.Properties.Set", "org.mpris.MediaPlayer2.Player", "Volume",
               "<0.25>"});
        QTRY_COMPARE(app.layoutState()->videoMetas().constLast()->volume(), 25.0f);
        mpris({"org.mpris.MediaPlayer2.Player.OpenUri",
               QUrl::fromLocalFile(m_landscape).toString()});
        QTRY_COMPARE(app.tiles().size(), 3);
        mpris({"org.mpris.MediaPlayer2.Player.Stop"});
        QTRY_VERIFY(allPlaying(app, false));
        QVERIFY(!mpris({"org.mpris.MediaPlayer2.Raise"}).contains("Error"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_data;
    MediaGenerator m_media;
    RtspTestServer m_rtsps;
    QByteArray m_dir;
    QString m_landscape;
};

QTEST_MAIN(TestAppEndToEnd)
#include "tst_appendtoend.moc"
