// The resolver service as a process, answering over HTTP for pages served on 127.0.0.1, with
// a yt-dlp of the test's making (or none) on its PATH.

#include "testhttpserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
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

using namespace Qt::StringLiterals;
using marquetrix::test::TestHttpServer;

namespace {

// Longer than any bound a test gives the service, so that its own bounds are what tests see.
constexpr int kTimeoutMs = 60000;

QByteArray linkBody(const QString &link)
{
    return QJsonDocument(QJsonObject{{"url", link}}).toJson(QJsonDocument::Compact);
}

struct ResolverReply
{
    int status = 0;
    QByteArray body;
    qint64 elapsedMs = 0;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QStringList urls() const { return json().value("urls").toVariant().toStringList(); }
};

// The built service as a child on a free port of 127.0.0.1, with a PATH of the test's choosing
// (where yt-dlp is found, or not), posted to the way the app does.
struct ResolverProcess
{
    ResolverProcess(const QStringList &arguments, const QString &path)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PATH"_s, path);
        // Pages on 127.0.0.1 are reached directly whatever the machine's proxy settings.
        for (const char *proxy :
             {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(proxy));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MARQUETRIX_RESOLVER_PROGRAM),
                      QStringList{u"--listen"_s, u"127.0.0.1:0"_s} + arguments);
        QByteArray out;
        while (!out.contains('\n') && process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        if (out.startsWith("listening on "))
            url = QUrl(QString::fromUtf8(out.mid(13, out.indexOf('\n') - 13)));
        network.setProxy(QNetworkProxy::NoProxy);
        network.setTransferTimeout(kTimeoutMs);
    }
    ~ResolverProcess()
    {
        if (!terminate())
            process.kill();
    }
    // All at once; the replies in the order of the bodies.
    QList<ResolverReply> postAll(const QList<QByteArray> &bodies, const QByteArray &verb = "POST")
    {
        QList<QNetworkReply *> pending;
        QElapsedTimer clock;
        clock.start();
        for (const QByteArray &body : bodies) {
            QNetworkRequest request(url);
            // What the network stack puts on a POST that names no type, as the app's does.
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              u"application/x-www-form-urlencoded"_s);
            pending << network.sendCustomRequest(request, verb, body);
        }
        QList<ResolverReply> replies;
        for (QNetworkReply *reply : pending) {
            if (!reply->isFinished())
                QSignalSpy(reply, &QNetworkReply::finished).wait(kTimeoutMs);
            replies.append({reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                            reply->readAll(), clock.elapsed()});
            reply->deleteLater();
        }
        return replies;
    }
    ResolverReply postLink(const QString &link) { return postAll({linkBody(link)}).value(0); }
    // Standard error so far, one entry per line.
    QStringList logLines()
    {
        log += process.readAllStandardError();
        return QString::fromUtf8(log).split(u'\n', Qt::SkipEmptyParts);
    }
    // Sends SIGTERM: the milliseconds until the service ended, 0 if it did not.
    qint64 terminate()
    {
        QElapsedTimer clock;
        clock.start();
        process.terminate();
        return process.waitForFinished(kTimeoutMs) ? std::max(clock.elapsed(), 1LL) : 0;
    }

    QProcess process;
    QNetworkAccessManager network;
    QUrl url;
    QByteArray log;
};

const QString fakeMediaUrl = u"https://media.example.org/from-yt-dlp.mp4"_s;

// Beside the site's files: /loop redirects to itself, /hops/N/PATH takes N + 1 redirects
// to PATH, browser-only.html shows its video to browsers alone, and /silent never answers.
std::optional<TestHttpServer::Answer> answerOfTheTest(const TestHttpServer::Request &request)
{
    static const QRegularExpression hops(u"^/hops/(\\d+)/(.*)$"_s);
    const QString path = QString::fromLatin1(request.target);
    const QRegularExpressionMatch hop = hops.match(path);
    QString to = path == u"/loop" ? path : QString();
    if (hop.hasMatch() && hop.captured(1).toInt() > 0)
        to = u"/hops/%1/%2"_s.arg(hop.captured(1).toInt() - 1).arg(hop.captured(2));
    else if (hop.hasMatch())
        to = u'/' + hop.captured(2);
    if (!to.isEmpty())
        return TestHttpServer::Answer{.status = 302,
                                      .headers = "Location: " + to.toLatin1() + "\r\n"};
    if (path == u"/silent")
        return TestHttpServer::Answer{.kind = TestHttpServer::Answer::Kind::Stall};
    if (path == u"/browser-only.html" && !request.headers.value("user-agent").contains("Gecko/"))
        return TestHttpServer::Answer{.body = "no video!", .contentType = "text/html"};
    return std::nullopt;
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
            m_sockets.back()->connectToHost(QHostAddress::LocalHost, quint16(service.port()));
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
        return int(std::count_if(m_sockets.begin(), m_sockets.end(), [](const auto &s) {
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
    const QByteArray stat = readFile(u"/proc/%1/stat"_s.arg(pid));
    return kill(pid_t(pid), 0) != 0 || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestResolverService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pages_data();
    void pages();
    void requests_data();
    void requests();
    void ytDlp_data();
    void ytDlp();
    void loadAndStop();
    void commandLine_data();
    void commandLine();

private:
    // A directory to use as PATH, holding a yt-dlp script with this body.
    QString binDirectory(const QString &name, const QString &ytDlpScript);
    QString pageLink(const QString &path) const { return m_http->url(path).toString(); }

    QTemporaryDir m_dir;
    std::unique_ptr<TestHttpServer> m_http;
    QString m_noYtDlp;
    // Without yt-dlp, for the tests that need no service of their own.
    std::unique_ptr<ResolverProcess> m_service;
};

void TestResolverService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString site = m_dir.filePath(u"site"_s);
    QVERIFY(writeFile(site + "/video.html", "<!DOCTYPE html><html><head><title>Clip</title>"
                                            "<body><video controls src=\"clips/a.mp4\"></video>"));
    QVERIFY(writeFile(site + "/browser-only.html", "<video src=\"clips/a.mp4\"></video>"));
    QVERIFY(writeFile(site + "/nothing.html", "<h1>No video</h1><img src=\"p.jpg\">"
                                              "<a href=\"other.html\">more</a>"));
    m_http = std::make_unique<TestHttpServer>(site);
    m_http->setScript(answerOfTheTest);
    QVERIFY(m_http->start());
    // Not installed: what PATH holds under its name is no program.
    m_noYtDlp = m_dir.filePath(u"bin-none"_s);
    QVERIFY(QDir().mkpath(m_noYtDlp + "/yt-dlp"));
    m_service =
        std::make_unique<ResolverProcess>(QStringList{u"--fetch-timeout"_s, u"1.5"_s}, m_noYtDlp);
    QVERIFY(m_service->url.port() > 0);
}

QString TestResolverService::binDirectory(const QString &name, const QString &ytDlpScript)
{
    const QString dir = m_dir.filePath(u"bin-"_s + name);
    writeFile(dir + "/yt-dlp", ("#!/bin/sh\n" + ytDlpScript).toUtf8());
    QFile::setPermissions(dir + "/yt-dlp", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return dir;
}

void TestResolverService::pages_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("expected");
    const QStringList video{pageLink("clips/a.mp4")};
    QUrl withPassword = m_http->url(u"video.html"_s);
    withPassword.setUserInfo(u"viewer:Secret7Pw"_s);
    QTest::newRow("video element") << pageLink("video.html") << 200 << video;
    QTest::newRow("nothing") << pageLink("nothing.html") << 200 << QStringList();
    // Links resolve against where the redirects ended.
    QTest::newRow("5 redirects") << pageLink("hops/4/video.html") << 200 << video;
    QTest::newRow("20 redirects") << pageLink("hops/19/video.html") << 502 << QStringList();
    QTest::newRow("redirects to itself") << pageLink("loop") << 502 << QStringList();
    QTest::newRow("shown to browsers only") << pageLink("browser-only.html") << 200 << video;
    QTest::newRow("missing page") << pageLink("missing.html") << 502 << QStringList();
    QTest::newRow("nothing listens") << "http://127.0.0.1:1/" << 502 << QStringList();
    QTest::newRow("silent page") << pageLink("silent") << 504 << QStringList();
    QTest::newRow("password in the link")
        << withPassword.toString() << 200
        << QStringList{withPassword.resolved(QUrl(u"clips/a.mp4"_s)).toString()};
}

void TestResolverService::pages()
{
    QFETCH(QString, link);
    QFETCH(int, status);
    QFETCH(QStringList, expected);
    const int requestsBefore = m_http->requestCount();
    const qsizetype logged = m_service->logLines().size();
    const ResolverReply reply = m_service->postLink(link);
    QCOMPARE(reply.status, status);
    // A handful of redirects are followed, never thousands.
    QCOMPARE_LE(m_http->requestCount() - requestsBefore, 10);
    QVERIFY2(status == 200 ? reply.json().value("urls").isArray()
                           : !reply.json().value("error").toString().isEmpty(),
             reply.body.constData());
    // The page's fetch is bounded (generous: the bound matters, not how busy the machine is).
    QVERIFY(status != 504 || (reply.elapsedMs >= 1400 && reply.elapsedMs < 10000));
    QCOMPARE(reply.urls(), expected);
    QTRY_COMPARE(m_service->logLines().size(), logged + 1);
    const QString line = m_service->logLines().last();
    QVERIFY2(line.contains("yt-dlp=\"not installed\"") && !line.contains("Secret7Pw"),
             qPrintable(line));
    QVERIFY2(!link.contains("viewer") || line.contains("viewer@127.0.0.1"), qPrintable(line));
}

void TestResolverService::requests_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QByteArray atBound = linkBody(pageLink("video.html"));
    atBound.append(16 * 1024 - atBound.size(), ' ');
    QTest::newRow("16 KiB") << QByteArray("POST") << atBound << 200;
    QTest::newRow("one byte more") << QByteArray("POST") << atBound + ' ' << 413;
    QTest::newRow("GET") << QByteArray("GET") << QByteArray() << 405;
    QTest::newRow("not JSON") << QByteArray("POST") << QByteArray("url=http://127.0.0.1/v") << 400;
    QTest::newRow("no url") << QByteArray("POST") << QByteArray(R"({"link": "http://1.1/v"})")
                            << 400;
    QTest::newRow("ftp, password")
        << QByteArray("POST") << linkBody("ftp://viewer:Secret7Pw@127.0.0.1/a.mp4") << 400;
    QTest::newRow("file") << QByteArray("POST") << linkBody("file:///etc/passwd") << 400;
    QTest::newRow("control character")
        << QByteArray("POST") << linkBody("http://127.0.0.1/\ax") << 400;
}

void TestResolverService::requests()
{
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const ResolverReply reply = m_service->postAll({body}, verb).value(0);
    QCOMPARE(reply.status, status);
    QVERIFY2(status == 200 ? reply.urls() == QStringList{pageLink("clips/a.mp4")}
                           : !reply.json().value("error").toString().isEmpty(),
             reply.body.constData());
    QTRY_VERIFY(!m_service->logLines().isEmpty());
    QVERIFY(!m_service->logLines().last().contains("Secret7Pw"));
    if (status != 413)
        return;
    // Sent in chunks, the length is not announced: the bound holds all the same.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(m_service->url.port()));
    const QByteArray chunk(20000, ' ');
    socket.write("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                 QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n0\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n") && socket.waitForReadyRead())
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 413 "), answer.constData());
}

void TestResolverService::ytDlp_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("status");
    // What the answer names: empty for a refused link, the page's own video where yt-dlp
    // failed or was stopped.
    QTest::addColumn<QStringList>("expected");
    const QString record = m_dir.filePath(u"argv"_s);
    const QString recorder = "printf '%s\\n' \"$@\" > " + record + "\necho " + fakeMediaUrl + "\n";
    const QString child = m_dir.filePath(u"child"_s);
    const QStringList page{pageLink("clips/a.mp4")};
    QTest::newRow("option") << recorder << "  --exec=touch /tmp/owned" << 400 << QStringList();
    // Option-like text and shell syntax inside a real link stay one argument after "--".
    QTest::newRow("argument list") << recorder << pageLink("video.html") + "?--exec=id&a=$(id)"
                                   << 200 << QStringList{fakeMediaUrl};
    QTest::newRow("hung") << "/bin/sleep 60 &\necho $! > " + child + "\nwait\n"
                          << pageLink("video.html") << 200 << page;
    // Three gigabytes asked for, none touched: only a bound on the address space refuses it.
    QTest::newRow("memory") << "exec /usr/bin/python3 -c \"b = bytes(3 << 30); "
                               "print('https://media.example.org/big.mp4')\"\n"
                            << pageLink("video.html") << 200 << page;
    QTest::newRow("output") << "exec /usr/bin/yes https://media.example.org/endless.mp4\n"
                            << pageLink("video.html") << 200 << page;
    QTest::newRow("processor time")
        << "echo https://media.example.org/cpu-$(ulimit -t).mp4\n"
        << pageLink("video.html") << 200 << QStringList{"https://media.example.org/cpu-30.mp4"};
    const QString real = QStandardPaths::findExecutable(u"yt-dlp"_s);
    if (!real.isEmpty())
        QTest::newRow("real yt-dlp") << "exec " + real + " \"$@\"\n"
                                     << pageLink("video.html") << 200 << page;
}

void TestResolverService::ytDlp()
{
    QFETCH(QString, script);
    QFETCH(QString, link);
    QFETCH(int, status);
    QFETCH(QStringList, expected);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString record = m_dir.filePath(u"argv"_s);
    const QString child = m_dir.filePath(u"child"_s);
    QFile::remove(record);
    const QString timeout = tag == u"hung" ? u"1"_s : u"30"_s;
    ResolverProcess service({u"--yt-dlp-timeout"_s, timeout},
                            binDirectory(QString::number(qHash(tag)), script) + ":/usr/bin:/bin");
    QVERIFY(service.url.port() > 0);
    const ResolverReply reply = service.postLink(link);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.urls(), expected);
    // Ended by its bounds, well before the timeout.
    QCOMPARE_LT(reply.elapsedMs, 20000);
    QTRY_VERIFY(!service.logLines().isEmpty());
    const bool answered = expected.value(0).contains("media.example.org") || tag == u"real yt-dlp";
    QCOMPARE(service.logLines().value(0).contains("via=yt-dlp"), answered);
    if (status == 400)
        QVERIFY(!QFile::exists(record));
    if (tag == u"argument list")
        QCOMPARE(QString::fromUtf8(readFile(record)).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"--ignore-config", "--no-playlist", "--socket-timeout", "10", "-g",
                              "--", QUrl(link).toString(QUrl::FullyEncoded)}));
    if (tag != u"hung")
        return;
    QCOMPARE_GE(reply.elapsedMs, 900);
    // The whole process group goes, not only the program the service started.
    const qint64 pid = readFile(child).trimmed().toLongLong();
    QVERIFY(pid > 0);
    QTRY_VERIFY(processEnded(pid));
}

// Two workers run yt-dlp at most; slow clients hold no worker and are cut off, a burst of 500
// is answered meanwhile, and SIGTERM stops the service at once whatever its clients do.
void TestResolverService::loadAndStop()
{
    const QString events = m_dir.filePath(u"events"_s);
    const QString child = m_dir.filePath(u"stopped-child"_s);
    const QString script = "case \"$*\" in\n*hang*) /bin/sleep 60 & echo $! > " + child +
                           "; wait;;\n*slow*) echo start >> " + events +
                           "; /bin/sleep 0.5; echo end >> " + events + ";;\nesac\nexit 1\n";
    ResolverProcess service({u"--workers"_s, u"2"_s, u"--yt-dlp-timeout"_s, u"60"_s},
                            binDirectory(u"load"_s, script));
    QVERIFY(service.url.port() > 0);
    const auto request = [](const QString &link) {
        const QByteArray body = linkBody(link);
        return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    for (const ResolverReply &reply :
         service.postAll(QList<QByteArray>(5, linkBody(pageLink("video.html?slow")))))
        QCOMPARE(reply.urls(), QStringList{pageLink("clips/a.mp4")});
    int running = 0;
    int most = 0;
    for (const QByteArray &event : readFile(events).split('\n')) {
        running += event == "start" ? 1 : event == "end" ? -1 : 0;
        most = std::max(most, running);
    }
    QCOMPARE(most, 2);

    // As many slow clients as the shared service has workers...
    auto slow = std::make_unique<SlowClients>(m_service->url, 8);
    QTRY_COMPARE(slow->connected(), 8);
    QTest::qWait(500);
    // ... a burst of 500 is answered while they still trickle...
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
        socket->connectToHost(QHostAddress::LocalHost, quint16(m_service->url.port()));
        socket->write(request(pageLink("video.html")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended, clients, 60000);
    QCOMPARE(std::count_if(answers.begin(), answers.end(),
                           [](const QByteArray &a) { return a.startsWith("HTTP/1.1 200 "); }),
             clients);
    QCOMPARE(slow->connected(), 8);
    // ... and they are cut off though they keep sending.
    QTRY_COMPARE_WITH_TIMEOUT(slow->connected(), 0, 15000);

    slow = std::make_unique<SlowClients>(service.url, 8);
    QTcpSocket resolving;
    resolving.connectToHost(QHostAddress::LocalHost, quint16(service.url.port()));
    resolving.write(request(pageLink("video.html?hang")));
    QTRY_VERIFY(readFile(child).trimmed().toLongLong() > 0);
    QTRY_COMPARE(slow->connected(), 8);
    const qint64 stoppedMs = service.terminate();
    QVERIFY(stoppedMs > 0 && stoppedMs < 2000);
    QTRY_VERIFY(processEnded(readFile(child).trimmed().toLongLong()));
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
    QTest::newRow("descriptor that is no socket")
        << QStringList{"--listen-fd", "0"} << 1 << "not a listening socket";
    // Its parent's pipe closed while it still starts: the stop must not be lost.
    QTest::newRow("parent gone") << QStringList{"--listen", "127.0.0.1:0", "--until-stdin-closes"}
                                 << 0 << "";
    QTest::newRow("port in use") << QStringList{"--listen", m_service->url.authority()} << 1
                                 << "cannot listen";
}

void TestResolverService::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess process;
    process.start(QStringLiteral(MARQUETRIX_RESOLVER_PROGRAM), arguments);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString printed =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(printed.contains(output), qPrintable(printed));
}

QTEST_GUILESS_MAIN(TestResolverService)
#include "tst_resolverservice.moc"
