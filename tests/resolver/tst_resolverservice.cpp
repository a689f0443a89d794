#include "resolverprocess.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>

using marquetrix::test::ResolverProcess;
using marquetrix::test::ResolverReply;
using marquetrix::test::TestHttpServer;

namespace {

const QString fakeMediaUrl = QStringLiteral("https://media.example.org/from-yt-dlp.mp4");

QByteArray redirectTo(const QByteArray &location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
}

// Beside the site's files: /loop redirects to itself, /hops/N/PATH takes N + 1 redirects
// to PATH, and browser-only.html shows its video to browsers alone.
QByteArray answerOfTheTest(const QByteArray &request)
{
    static const QRegularExpression hops(QStringLiteral("^/hops/(\\d+)/(.*)$"));
    const QString path = QString::fromLatin1(request.split(' ').value(1));
    const QRegularExpressionMatch hop = hops.match(path);
    if (path == u"/loop")
        return redirectTo("/loop");
    if (hop.hasMatch()) {
        const int left = hop.captured(1).toInt();
        return redirectTo(
            left > 0 ? QStringLiteral("/hops/%1/%2").arg(left - 1).arg(hop.captured(2)).toLatin1()
                     : '/' + hop.captured(2).toLatin1());
    }
    if (path == u"/browser-only.html" && !request.contains("Gecko/")) {
        const QByteArray bare = "<html><body>Please use a browser.</body></html>";
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
               QByteArray::number(bare.size()) + "\r\n\r\n" + bare;
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Connections that send a request's headers a byte at a time, and never end them.
class SlowClients
{
public:
    SlowClients(const QUrl &service, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_sockets.push_back(std::make_unique<QTcpSocket>());
            m_sockets.back()->connectToHost(QHostAddress::LocalHost,
                                            static_cast<quint16>(service.port()));
        }
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            const QByteArray start = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
            const char next = m_sent < start.size() ? start[m_sent] : 'a';
            ++m_sent;
            for (const auto &socket : m_sockets)
                socket->write(&next, 1);
        });
        m_ticks.start(250);
    }

    int connected() const
    {
        return static_cast<int>(
            std::count_if(m_sockets.begin(), m_sockets.end(), [](const auto &s) {
                return s->state() == QAbstractSocket::ConnectedState;
            }));
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    QTimer m_ticks;
    qsizetype m_sent = 0;
};

// Gone, or a zombie waiting for whoever adopted it: either way no longer running.
bool processEnded(qint64 pid)
{
    if (kill(static_cast<pid_t>(pid), 0) != 0)
        return true;
    const QList<QByteArray> stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid)).split(' ');
    return stat.value(2) == "Z";
}

} // namespace

class TestResolverService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pages_data();
    void pages();
    void contractErrors_data();
    void contractErrors();
    void bodySizeBound();
    void otherMethodsRefused();
    void silentPageEndsWithinBound();
    void passwordsStayOutOfTheLog();

    void optionLikeLinksNeverReachYtDlp_data();
    void optionLikeLinksNeverReachYtDlp();
    void ytDlpGetsAnArgumentListAndAnswersFirst();
    void hungYtDlpIsKilledAndThePageAnswers();
    void ytDlpIsBounded_data();
    void ytDlpIsBounded();
    void realYtDlpFindsTheVideo();

    void concurrencyIsBoundedAndEachRequestLogged();
    void slowClientsHoldNothing();
    void burstOfClientsAllAnswered();
    void stopsAtOnceWhateverClientsDo();
    void commandLine_data();
    void commandLine();
    void secondServiceOnTheSamePortFails();
    void endsWhenItsParentsPipeCloses_data();
    void endsWhenItsParentsPipeCloses();

private:
    // A directory to use as PATH, holding a yt-dlp script with this body (or nothing).
    QString binDirectory(const QString &name, const QString &ytDlpScript = QString());
    QString pageLink(const QString &path) const { return m_http->url(path).toString(); }

    QTemporaryDir m_dir;
    std::unique_ptr<TestHttpServer> m_http;
    std::unique_ptr<TestHttpServer> m_silent;
    QString m_noYtDlp;
};

void TestResolverService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString site = m_dir.filePath(QStringLiteral("site"));
    QVERIFY(writeFile(site + "/video.html",
                      "<!DOCTYPE html><html><head><title>Clip</title></head><body>"
                      "<video controls src=\"clips/a.mp4\"></video></body></html>"));
    QVERIFY(writeFile(site + "/shows/sources.html",
                      "<html><body><video controls>\n"
                      "  <source src=\"../media/b.webm\" type=\"video/webm\">\n"
                      "  <source src=\"/media/b.mp4\" type=\"video/mp4\">\n"
                      "</video></body></html>"));
    QVERIFY(writeFile(site + "/og.html",
                      "<html><head><meta property=\"og:title\" content=\"Clip\">"
                      "<meta property=\"og:video\" content=\"https://cdn.example.org/c.mp4\">"
                      "</head><body><p>A clip.</p></body></html>"));
    QVERIFY(writeFile(site + "/script.html",
                      "<html><body><div id=\"player\"></div><script>\n"
                      "var config = {\"sources\": [{\"src\": "
                      "\"https:\\/\\/cdn.example.org\\/live\\/master.m3u8\"}]};\n"
                      "player.setup(config);\n</script></body></html>"));
    QVERIFY(writeFile(site + "/browser-only.html",
                      "<html><body><video src=\"clips/a.mp4\"></video></body></html>"));
    QVERIFY(writeFile(site + "/nothing.html",
                      "<html><body><h1>No video here</h1><img src=\"photo.jpg\">"
                      "<a href=\"other.html\">more</a></body></html>"));
    m_http = std::make_unique<TestHttpServer>(site);
    m_http->setResponder(answerOfTheTest);
    QVERIFY(m_http->start());
    m_silent = std::make_unique<TestHttpServer>(site);
    m_silent->setMode(TestHttpServer::Mode::Stall);
    QVERIFY(m_silent->start());
    // Not installed: what PATH holds under its name is no program.
    m_noYtDlp = binDirectory(QStringLiteral("none"));
    QVERIFY(QDir(m_noYtDlp).mkdir(QStringLiteral("yt-dlp")));
}

QString TestResolverService::binDirectory(const QString &name, const QString &ytDlpScript)
{
    const QString dir = m_dir.filePath(QStringLiteral("bin-") + name);
    QDir().mkpath(dir);
    if (!ytDlpScript.isEmpty()) {
        const QString program = dir + "/yt-dlp";
        writeFile(program, ("#!/bin/sh\n" + ytDlpScript).toUtf8());
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    return dir;
}

void TestResolverService::pages_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("expected");

    const QStringList video{pageLink("clips/a.mp4")};
    QTest::newRow("video element") << pageLink("video.html") << 200 << video;
    QTest::newRow("source children, relative")
        << pageLink("shows/sources.html") << 200
        << QStringList{pageLink("media/b.webm"), pageLink("media/b.mp4")};
    QTest::newRow("og:video") << pageLink("og.html") << 200
                              << QStringList{"https://cdn.example.org/c.mp4"};
    QTest::newRow("m3u8 in script") << pageLink("script.html") << 200
                                    << QStringList{"https://cdn.example.org/live/master.m3u8"};
    QTest::newRow("nothing") << pageLink("nothing.html") << 200 << QStringList();
    // Links resolve against where the redirects ended.
    QTest::newRow("5 redirects") << pageLink("hops/4/video.html") << 200 << video;
    QTest::newRow("20 redirects") << pageLink("hops/19/video.html") << 502 << QStringList();
    QTest::newRow("redirects to itself") << pageLink("loop") << 502 << QStringList();
    QTest::newRow("shown to browsers only") << pageLink("browser-only.html") << 200 << video;
    QTest::newRow("missing page") << pageLink("missing.html") << 502 << QStringList();
    QTest::newRow("nothing listens") << "http://127.0.0.1:1/" << 502 << QStringList();
}

void TestResolverService::pages()
{
    QFETCH(QString, link);
    QFETCH(int, status);
    QFETCH(QStringList, expected);

    ResolverProcess service({}, m_noYtDlp);
    QVERIFY(service.start());
    const int requestsBefore = m_http->requestCount();
    const ResolverReply reply = service.postLink(link);
    QCOMPARE(reply.status, status);
    // A handful of redirects are followed, never thousands.
    QCOMPARE_LE(m_http->requestCount() - requestsBefore, 10);
    if (status == 200) {
        QVERIFY2(reply.json().value("urls").isArray(), reply.body.constData());
    } else {
        QVERIFY2(reply.json().value("error").toString().contains("could not be loaded"),
                 reply.body.constData());
    }
    QCOMPARE(reply.urls(), expected);
    QTRY_VERIFY(!service.logLines().isEmpty());
    QVERIFY2(service.logLines().first().contains("yt-dlp=\"not installed\""),
             qPrintable(service.logLines().first()));
}

void TestResolverService::contractErrors_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("not JSON") << QByteArray("url=http://127.0.0.1/video.html");
    QTest::newRow("no body") << QByteArray();
    QTest::newRow("array") << QByteArray(R"(["http://127.0.0.1/video.html"])");
    QTest::newRow("no url member") << QByteArray(R"({"link": "http://127.0.0.1/video.html"})");
    QTest::newRow("url not a string") << QByteArray(R"({"url": 5})");
    QTest::newRow("ftp link") << QByteArray(R"({"url": "ftp://127.0.0.1/a.mp4"})");
    QTest::newRow("file link") << QByteArray(R"({"url": "file:///etc/passwd"})");
    QTest::newRow("javascript link") << QByteArray(R"j({"url": "javascript:alert(1)"})j");
    QTest::newRow("no host") << QByteArray(R"({"url": "http://"})");
    QTest::newRow("control character") << QByteArray(R"({"url": "http://127.0.0.1/\u0007x"})");
}

void TestResolverService::contractErrors()
{
    QFETCH(QByteArray, body);

    ResolverProcess service({}, m_noYtDlp);
    QVERIFY(service.start());
    const ResolverReply reply = service.post(body);
    QCOMPARE(reply.status, 400);
    QVERIFY2(!reply.json().value("error").toString().isEmpty(), reply.body.constData());
    QVERIFY(!reply.json().contains("urls"));
}

void TestResolverService::bodySizeBound()
{
    ResolverProcess service({}, m_noYtDlp);
    QVERIFY(service.start());
    QByteArray body = R"({"url": ")" + pageLink("video.html").toUtf8() + R"("})";
    body.append(16 * 1024 - body.size(), ' ');

    const ResolverReply atBound = service.post(body);
    QCOMPARE(atBound.status, 200);
    QCOMPARE(atBound.urls(), QStringList{pageLink("clips/a.mp4")});

    const ResolverReply over = service.post(body + ' ');
    QCOMPARE(over.status, 413);
    QVERIFY2(!over.json().value("error").toString().isEmpty(), over.body.constData());

    // Sent in chunks, the length is not announced: the bound holds all the same.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(service.url().port()));
    QVERIFY(socket.waitForConnected());
    const QByteArray chunk(20000, ' ');
    socket.write("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                 QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n0\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n") && socket.waitForReadyRead())
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 413 "), answer.constData());
}

void TestResolverService::otherMethodsRefused()
{
    ResolverProcess service({}, m_noYtDlp);
    QVERIFY(service.start());
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = network.get(QNetworkRequest(service.url()));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 405);
    QVERIFY(!QJsonDocument::fromJson(reply->readAll()).object().value("error").isUndefined());
    reply->deleteLater();
}

void TestResolverService::silentPageEndsWithinBound()
{
    ResolverProcess service({QStringLiteral("--fetch-timeout"), QStringLiteral("1.5")}, m_noYtDlp);
    QVERIFY(service.start());
    const ResolverReply reply = service.postLink(m_silent->url("video.html").toString());
    QCOMPARE(reply.status, 504);
    QVERIFY2(!reply.json().value("error").toString().isEmpty(), reply.body.constData());
    QCOMPARE_GE(reply.elapsedMs, 1400);
    // Generous: the bound is what matters, not how busy the machine is.
    QCOMPARE_LT(reply.elapsedMs, 10000);
    QVERIFY(m_silent->requestCount() > 0);
}

void TestResolverService::passwordsStayOutOfTheLog()
{
    ResolverProcess service({}, m_noYtDlp);
    QVERIFY(service.start());
    QUrl link = m_http->url(QStringLiteral("video.html"));
    link.setUserName(QStringLiteral("viewer"));
    link.setPassword(QStringLiteral("Secret7Pw"));
    QCOMPARE(service.postLink(link.toString()).status, 200);
    QCOMPARE(service.postLink(QStringLiteral("ftp://viewer:Secret7Pw@127.0.0.1/a.mp4")).status,
             400);

    QTRY_COMPARE(service.logLines().size(), 2);
    for (const QString &line : service.logLines()) {
        QVERIFY2(line.contains(QLatin1String("viewer@127.0.0.1")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("Secret7Pw")), qPrintable(line));
    }
}

void TestResolverService::optionLikeLinksNeverReachYtDlp_data()
{
    QTest::addColumn<QString>("link");

    QTest::newRow("--exec") << "--exec=touch /tmp/marquetrix-owned";
    QTest::newRow("--exec without spaces") << "--exec=id";
    QTest::newRow("short option") << "-o/tmp/x";
    QTest::newRow("blank before option") << "  --version";
}

void TestResolverService::optionLikeLinksNeverReachYtDlp()
{
    QFETCH(QString, link);

    const QString record = m_dir.filePath(QStringLiteral("argv-refused"));
    const QString bin =
        binDirectory(QStringLiteral("recorder-refused"),
                     "printf '%s\\n' \"$@\" >> " + record + "\necho " + fakeMediaUrl + "\n");
    ResolverProcess service({}, bin);
    QVERIFY(service.start());
    const ResolverReply reply = service.postLink(link);
    QCOMPARE(reply.status, 400);
    QVERIFY(!QFile::exists(record));
}

void TestResolverService::ytDlpGetsAnArgumentListAndAnswersFirst()
{
    const QString record = m_dir.filePath(QStringLiteral("argv-accepted"));
    const QString bin =
        binDirectory(QStringLiteral("recorder"),
                     "printf '%s\\n' \"$@\" > " + record + "\necho " + fakeMediaUrl + "\n");
    ResolverProcess service({}, bin);
    QVERIFY(service.start());
    // Option-like text and shell syntax inside a real link stay one argument after "--".
    const QString link = pageLink("video.html") + "?--exec=touch%20x&a=$(id)";
    const ResolverReply reply = service.postLink(link);

    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.urls(), QStringList{fakeMediaUrl});
    const QStringList argv = QString::fromUtf8(readFile(record)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(argv, (QStringList{"--ignore-config", "--no-playlist", "--socket-timeout", "10", "-g",
                                "--", QUrl(link).toString(QUrl::FullyEncoded)}));
    QTRY_VERIFY(service.logLines().value(0).contains("via=yt-dlp"));
}

void TestResolverService::hungYtDlpIsKilledAndThePageAnswers()
{
    const QString childFile = m_dir.filePath(QStringLiteral("hung-child"));
    const QString bin = binDirectory(QStringLiteral("hung"),
                                     "/bin/sleep 60 &\necho $! > " + childFile + "\nwait\n");
    ResolverProcess service({QStringLiteral("--yt-dlp-timeout"), QStringLiteral("1")}, bin);
    QVERIFY(service.start());
    const ResolverReply reply = service.postLink(pageLink("video.html"));

    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.urls(), QStringList{pageLink("clips/a.mp4")});
    QCOMPARE_GE(reply.elapsedMs, 900);
    QCOMPARE_LT(reply.elapsedMs, 10000);
    // The whole process group goes, not only the program the service started.
    const qint64 child = readFile(childFile).trimmed().toLongLong();
    QVERIFY(child > 0);
    QTRY_VERIFY(processEnded(child));
}

void TestResolverService::ytDlpIsBounded_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // Three gigabytes asked for, none touched: only a bound on the address space refuses it.
    QTest::newRow("memory") << "exec /usr/bin/python3 -c \"b = bytes(3 << 30); "
                               "print('https://media.example.org/big.mp4')\"\n"
                            << QStringList{pageLink("clips/a.mp4")};
    QTest::newRow("output") << "exec /usr/bin/yes https://media.example.org/endless.mp4\n"
                            << QStringList{pageLink("clips/a.mp4")};
    QTest::newRow("processor time") << "echo https://media.example.org/cpu-$(ulimit -t).mp4\n"
                                    << QStringList{"https://media.example.org/cpu-30.mp4"};
}

void TestResolverService::ytDlpIsBounded()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);

    ResolverProcess service({QStringLiteral("--yt-dlp-timeout"), QStringLiteral("30")},
                            binDirectory(QString::fromLatin1(QTest::currentDataTag()), script));
    QVERIFY(service.start());
    const ResolverReply reply = service.postLink(pageLink("video.html"));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.urls(), expected);
    // Ended by its bounds, well before the timeout.
    QCOMPARE_LT(reply.elapsedMs, 20000);
}

void TestResolverService::realYtDlpFindsTheVideo()
{
    const QString ytDlp = QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
    if (ytDlp.isEmpty())
        QSKIP("yt-dlp is not installed");
    ResolverProcess service({}, QFileInfo(ytDlp).path() + ":/usr/bin:/bin");
    QVERIFY(service.start());
    const ResolverReply reply = service.postLink(pageLink("video.html"));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.urls(), QStringList{pageLink("clips/a.mp4")});
    QTRY_VERIFY(service.logLines().value(0).contains("via=yt-dlp"));
}

void TestResolverService::concurrencyIsBoundedAndEachRequestLogged()
{
    const QString events = m_dir.filePath(QStringLiteral("events"));
    const QString bin = binDirectory(QStringLiteral("slow"), "echo start >> " + events +
                                                                 "\n/bin/sleep 0.5\necho end >> " +
                                                                 events + "\nexit 1\n");
    ResolverProcess service({QStringLiteral("--workers"), QStringLiteral("2")}, bin);
    QVERIFY(service.start());
    const QByteArray body =
        QJsonDocument(QJsonObject{{"url", pageLink("video.html")}}).toJson(QJsonDocument::Compact);
    const QList<ResolverReply> replies = service.postAll(QList<QByteArray>(5, body));

    for (const ResolverReply &reply : replies) {
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.urls(), QStringList{pageLink("clips/a.mp4")});
    }
    int running = 0;
    int most = 0;
    for (const QByteArray &event : readFile(events).split('\n')) {
        running += event == "start" ? 1 : event == "end" ? -1 : 0;
        most = std::max(most, running);
    }
    QCOMPARE(most, 2);
    QTRY_COMPARE(service.logLines().size(), 5);
    for (const QString &line : service.logLines())
        QVERIFY2(line.contains(" POST / 200 ") && line.contains("via=page"), qPrintable(line));
}

void TestResolverService::slowClientsHoldNothing()
{
    ResolverProcess service({QStringLiteral("--workers"), QStringLiteral("2")}, m_noYtDlp);
    QVERIFY(service.start());
    SlowClients slow(service.url(), 8);
    QTRY_COMPARE(slow.connected(), 8);
    QTest::qWait(500);

    const ResolverReply reply = service.postLink(pageLink("video.html"));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.urls(), QStringList{pageLink("clips/a.mp4")});
    // Answered while they still trickle...
    QCOMPARE(slow.connected(), 8);
    // ... and they are cut off though they keep sending.
    QTRY_COMPARE_WITH_TIMEOUT(slow.connected(), 0, 15000);
}

void TestResolverService::burstOfClientsAllAnswered()
{
    ResolverProcess service({QStringLiteral("--workers"), QStringLiteral("2")}, m_noYtDlp);
    QVERIFY(service.start());
    const QByteArray body =
        QJsonDocument(QJsonObject{{"url", pageLink("video.html")}}).toJson(QJsonDocument::Compact);
    const QByteArray request =
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n\r\n" + body;
    constexpr int clients = 500;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QList<QByteArray> answers(clients);
    int ended = 0;
    for (int i = 0; i < clients; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *socket = sockets.back().get();
        QObject::connect(socket, &QTcpSocket::readyRead,
                         [socket, &answer = answers[i]] { answer += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::stateChanged, [&ended](auto state) {
            ended += state == QAbstractSocket::UnconnectedState ? 1 : 0;
        });
        socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(service.url().port()));
        socket->write(request);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended, clients, 60000);
    const auto answered = std::count_if(answers.begin(), answers.end(), [](const QByteArray &a) {
        return a.startsWith("HTTP/1.1 200 ");
    });
    QCOMPARE(answered, clients);
}

void TestResolverService::stopsAtOnceWhateverClientsDo()
{
    const QString childFile = m_dir.filePath(QStringLiteral("stopped-child"));
    const QString bin = binDirectory(QStringLiteral("never-answers"),
                                     "/bin/sleep 60 &\necho $! > " + childFile + "\nwait\n");
    ResolverProcess service({QStringLiteral("--yt-dlp-timeout"), QStringLiteral("60")}, bin);
    QVERIFY(service.start());
    SlowClients slow(service.url(), 8);
    QTcpSocket resolving;
    resolving.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(service.url().port()));
    const QByteArray body =
        QJsonDocument(QJsonObject{{"url", pageLink("video.html")}}).toJson(QJsonDocument::Compact);
    resolving.write("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QTRY_VERIFY(readFile(childFile).trimmed().toLongLong() > 0);
    QTRY_COMPARE(slow.connected(), 8);

    const qint64 stoppedMs = service.terminate();
    QVERIFY(stoppedMs >= 0);
    QCOMPARE_LT(stoppedMs, 2000);
    QTRY_VERIFY(processEnded(readFile(childFile).trimmed().toLongLong()));
}

void TestResolverService::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");

    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: marquetrix-resolver";
    QTest::newRow("unknown option") << QStringList{"--verbose"} << 2 << "unknown option";
    QTest::newRow("listen without port") << QStringList{"--listen", "127.0.0.1"} << 2 << "--listen";
    QTest::newRow("port out of range")
        << QStringList{"--listen=127.0.0.1:70000"} << 2 << "--listen";
    QTest::newRow("no workers") << QStringList{"--workers", "0"} << 2 << "--workers";
    QTest::newRow("missing value") << QStringList{"--fetch-timeout"} << 2 << "needs a value";
    // Would round to 0: no bound at all.
    QTest::newRow("below a millisecond")
        << QStringList{"--fetch-timeout", "0.0001"} << 2 << "--fetch-timeout";
    QTest::newRow("yt-dlp's below a millisecond")
        << QStringList{"--yt-dlp-timeout=0.0009"} << 2 << "--yt-dlp-timeout";
    QTest::newRow("handed a descriptor that is no socket")
        << QStringList{"--listen-fd", "0"} << 1 << "not a listening socket";
    QTest::newRow("unusable address")
        << QStringList{"--listen", "256.1.1.1:0"} << 1 << "cannot listen";
}

void TestResolverService::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    QProcess process;
    process.start(QStringLiteral(MARQUETRIX_RESOLVER_PROGRAM), arguments);
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString printed =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(printed.contains(output), qPrintable(printed));
}

void TestResolverService::secondServiceOnTheSamePortFails()
{
    ResolverProcess first({}, m_noYtDlp);
    QVERIFY(first.start());
    QProcess second;
    second.start(
        QStringLiteral(MARQUETRIX_RESOLVER_PROGRAM),
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(first.url().port())});
    QVERIFY(second.waitForFinished());
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains("cannot listen"));
}

void TestResolverService::endsWhenItsParentsPipeCloses_data()
{
    QTest::addColumn<bool>("waitUntilListening");
    QTest::newRow("while serving") << true;
    // Closed while the service is still starting: the stop must not be lost.
    QTest::newRow("at once") << false;
}

void TestResolverService::endsWhenItsParentsPipeCloses()
{
    QFETCH(bool, waitUntilListening);

    QProcess process;
    process.start(QStringLiteral(MARQUETRIX_RESOLVER_PROGRAM),
                  {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                   QStringLiteral("--until-stdin-closes")});
    QVERIFY(process.waitForStarted());
    if (waitUntilListening) {
        QVERIFY(process.waitForReadyRead());
        QVERIFY(process.readAllStandardOutput().startsWith("listening on "));
    }
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestResolverService)
#include "tst_resolverservice.moc"
