// The app itself, given a page link on its command line with no resolver configured: the
// bundled service finds the clip on the page and the tile plays it, and the log shows the
// page's links without their passwords. Killed without a chance to clean up, the app
// leaves no service behind.

#include "mediagenerator.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace marquetrix::test;

namespace {

constexpr int kPlayTimeoutMs = 60000;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes whose parent is `parent` and whose program is `name`.
QList<qint64> childrenNamed(qint64 parent, const QByteArray &name)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // "pid (comm) state ppid ...": the name may hold blanks, so split after its ')'.
        const qsizetype close = stat.lastIndexOf(')');
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1) == name &&
            rest.value(1).toLongLong() == parent)
            found << pid;
    }
    return found;
}

bool processEnded(qint64 pid)
{
    if (kill(static_cast<pid_t>(pid), 0) != 0)
        return true;
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestAppPageLink : public QObject
{
    Q_OBJECT

private slots:
    void pageLinkPlaysThroughTheBundledService();
};

void TestAppPageLink::pageLinkPlaysThroughTheBundledService()
{
    MediaGenerator media;
    const QString clip = media.clip();
    QVERIFY2(!clip.isEmpty(), qPrintable(media.failure()));
    TestHttpServer http(media.directory());
    QVERIFY(http.start());
    QByteArray links;
    for (int i = 1; i <= 12; ++i)
        links += "<a href=\"http://viewer:Secret7Pw@127.0.0.1:" +
                 QByteArray::number(http.url({}).port()) + "/more-" + QByteArray::number(i) +
                 ".mp4\">more</a>";
    QFile page(QDir(media.directory()).filePath(QStringLiteral("watch.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>App clip</title></head><body><video src=\"" +
               QFileInfo(clip).fileName().toUtf8() + "\"></video>" + links + "</body></html>");
    page.close();
    const QString clipUrl = http.url(QFileInfo(clip).fileName()).toString();

    // A settings folder of its own: nothing configured, whatever other tests stored.
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("MARQUETRIX_RESOLVER_URL"));
    for (const char *proxy :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        environment.remove(QString::fromLatin1(proxy));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // No yt-dlp: the service reads the page itself, and names its links too.
    environment.insert(QStringLiteral("PATH"), config.path());
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("marquetrix.*.info=true"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(MARQUETRIX_APP_PROGRAM),
              {http.url(QStringLiteral("watch.html")).toString()});
    QVERIFY(app.waitForStarted());
    QByteArray log;
    const auto logged = [&](const QByteArray &text) {
        log += app.readAll();
        return log.contains(text);
    };
    QVERIFY2(
        QTest::qWaitFor([&] { return logged("Setting drawable and playing"); }, kPlayTimeoutMs),
        log.right(4000).constData());
    QVERIFY2(log.contains("Starting the bundled resolver service"), log.constData());
    const QByteArray more =
        "\"http://viewer@127.0.0.1:" + QByteArray::number(http.url({}).port()) + "/more-";
    QVERIFY2(log.contains("Got video urls [\"" + clipUrl.toUtf8() + "\", " + more + "1.mp4\""),
             log.constData());
    QVERIFY2(log.contains(more + "9.mp4\"] and 3 more"), log.constData());
    QVERIFY2(!log.contains("Secret7Pw"), log.constData());

    const QList<qint64> services = childrenNamed(app.processId(), "marquetrix-reso");
    QCOMPARE(services.size(), 1);
    kill(static_cast<pid_t>(app.processId()), SIGKILL);
    QVERIFY(app.waitForFinished());
    QTRY_VERIFY(processEnded(services.first()));
}

QTEST_GUILESS_MAIN(TestAppPageLink)
#include "tst_apppagelink.moc"
