// The resolver: its page reading on its own; the service as a process, answering over HTTP for
// pages served on 127.0.0.1, with a yt-dlp of the test's making (or none) on its PATH; the
// app's own service when none is configured; and the app given a page link.

#include "embeddedresolver.h"
#include "mediaextractor.h"
#include "mediagenerator.h"
#include "testhttpserver.h"
#include "urlloader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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

using namespace Qt::StringLiterals;
using namespace marquetrix;
using marquetrix::resolver::extractMediaUrls;
using marquetrix::test::MediaGenerator;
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

const QUrl pageUrl(u"https://example.org/shows/episode/page.html"_s);

QStringList extract(const QByteArray &html, const std::string &charset = {})
{
    QStringList urls;
    for (const std::string &url :
         extractMediaUrls(pageUrl, std::string_view(html.data(), html.size()), charset))
        urls << QString::fromStdString(url);
    return urls;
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
    void extracts_data();
    void extracts();
    void hostilePagesStayCheap();
    void embeddedStartsOnDemandAgainAndStopsWithItsOwner();
    void embeddedThatCannotStartClosesThePort();
    void pageLinkPlaysThroughTheBundledService();

private:
    // A directory to use as PATH, holding a yt-dlp script with this body.
    QString binDirectory(const QString &name, const QString &ytDlpScript);
    QString pageLink(const QString &path) const { return m_http->url(path).toString(); }
    // Resolves the page the way the app does, through the resolver at baseUrl.
    bool resolves(const QUrl &baseUrl);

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

void TestResolverService::extracts_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QStringList>("expected");
    // As the server names it.
    QTest::addColumn<QString>("charset");
    const auto row = [](const char *tag, const QByteArray &html, const QStringList &paths) {
        QStringList expected;
        // Paths relative to the page's folder, or absolute URLs.
        for (const QString &path : paths)
            expected << (path.contains(u':') ? path : "https://example.org/shows/episode/" + path);
        QTest::newRow(tag) << html << expected << QString();
    };
    row("video src, relative", "<video src=\"clip.mp4\" controls></video>", {"clip.mp4"});
    row("source children: parent, root, absolute, scheme-relative",
        "<video><source src=\"../a.webm\"><source src=\"/b.mp4\">"
        "<source src=\"http://cdn.example.net/c.m3u8\"><source src=\"//cdn.example.net/d.mp4\">",
        {"https://example.org/shows/a.webm", "https://example.org/b.mp4",
         "http://cdn.example.net/c.m3u8", "https://cdn.example.net/d.mp4"});
    row("any source of a video", "<video><source src=\"/stream?id=7\"></video>",
        {"https://example.org/stream?id=7"});
    row("the same URL once, at its first place",
        "<video src=\"a.mp4\"><source src=\"a.mp4\"><source src=\"b.mp4\"></video>"
        "<a href=\"./a.mp4\">download</a>",
        {"a.mp4", "b.mp4"});
    row("og:video family, any case",
        "<meta property=\"og:image\" content=\"/p.jpg\">"
        "<META PROPERTY=\"OG:VIDEO:SECURE_URL\" CONTENT=\"https://cdn.example.org/x.mp4\">"
        "<meta property=\"og:video:url\" content=\"/y.mp4\">"
        "<meta name=\"twitter:player:stream\" content=\"/z.m3u8\">",
        {"https://cdn.example.org/x.mp4", "https://example.org/y.mp4",
         "https://example.org/z.m3u8"});
    row("links count only to media files",
        "<a href=\"next.html\">next</a><a href=\"live/index.m3u8\">live</a>"
        "<a href=\"/dl/CLIP.MP4?token=1#t=3\">download</a><a>none</a>",
        {"live/index.m3u8", "https://example.org/dl/CLIP.MP4?token=1#t=3"});
    row("base href decides, as in a browser",
        "<base href=\"https://static.example.net/v/\"><video src=\"x.mp4\"></video>",
        {"https://static.example.net/v/x.mp4"});
    row("document order across kinds",
        "<meta property=\"og:video\" content=\"/1.mp4\"><a href=\"/2.mp4\"></a>"
        "<script>load('/3.m3u8')</script><video src=\"/4.mp4\"></video>",
        {"https://example.org/1.mp4", "https://example.org/2.mp4", "https://example.org/3.m3u8",
         "https://example.org/4.mp4"});
    row("only web URLs",
        "<video src=\"blob:https://example.org/9f1c\"></video>"
        "<video><source src=\"data:video/mp4;base64,AAAA\"></video>"
        "<video src=\"file:///home/me/x.mp4\"></video>"
        "<a href=\"javascript:play('x.mp4')\">play</a><a "
        "href=\"rtsp://camera.local/x.mp4\">cam</a>",
        {});
    row("audio is not video", "<audio src=\"/a.mp4\"><source src=\"/b.mp4\"></audio>", {});
    row("blanks around attribute values",
        "<video src=\"  clip.mp4 \n\"></video><video src=\"   \"></video>", {"clip.mp4"});
    row("read on past deep nesting",
        "<video src=\"/first.mp4\"></video>" + QByteArray("<div>").repeated(600) +
            "<video src=\"/deep.mp4\"></video>" + QByteArray("</div>").repeated(600) +
            "<video src=\"/after.mp4\"></video>",
        {"https://example.org/first.mp4", "https://example.org/deep.mp4",
         "https://example.org/after.mp4"});
    row("unclosed markup", "<div><p>Watch<video src=clip.mp4><p>more<div>", {"clip.mp4"});
    row("script: escaped slashes of JSON",
        "<script>var c = {\"hls\":\"https:\\/\\/cdn.example.org\\/m.m3u8\","
        "\"mp4\":\"https:\\u002F\\u002Fcdn.example.org\\u002Fm.mp4?a=1\\u0026b=2\"};</script>",
        {"https://cdn.example.org/m.m3u8", "https://cdn.example.org/m.mp4?a=1&b=2"});
    row("script: JSON-LD contentUrl",
        "<script type=\"application/ld+json\">{\"@type\": \"VideoObject\", \"contentUrl\": "
        "\"https://example.org/media/v.mp4\", \"thumbnailUrl\": \"https://e.org/t.jpg\"}</script>",
        {"https://example.org/media/v.mp4"});
    row("script: bare URL in a comment, after a stray apostrophe",
        "<script>// don't autoplay\n// see https://cdn.example.org/a.m3u8 for more\n"
        "play(\"b.mp4\");</script>",
        {"https://cdn.example.org/a.m3u8", "b.mp4"});
    row("script: strings that are not media",
        "<script>load('app.js'); fetch(\"https://example.org/api/v1\"); "
        "var s = 'a.mp4 is missing';</script>",
        {});
    row("not markup", QByteArray::fromHex("0001fffe2062696e617279207f00"), {});
    const QByteArray video = "<video src=\"vid\xc3\xa9o.mp4\"></video>";
    const QStringList accented{"https://example.org/shows/episode/vid%C3%A9o.mp4"};
    QTest::newRow("named by the server") << video << accented << "UTF-8";
    QTest::newRow("named by the page") << "<meta charset=\"utf-8\">" + video << accented << "";
    QTest::newRow("the server's name wins")
        << "<meta charset=\"iso-8859-1\">" + video << accented << "utf-8";
    QTest::newRow("unknown to the parser")
        << "<meta charset=\"utf-8\">" + video << accented << "x-no-such-charset";
    QTest::newRow("Latin-1, far into the page and past deep nesting")
        << "<p>" + QByteArray(100000, 'x') + "</p>" + QByteArray("<div>").repeated(300) +
               "<video src=\"vid\xe9o.mp4\"></video>"
        << accented << "ISO-8859-1";
}

void TestResolverService::extracts()
{
    QFETCH(QByteArray, html);
    QFETCH(QStringList, expected);
    QFETCH(QString, charset);
    QCOMPARE(extract(html, charset.toStdString()), expected);
}

void TestResolverService::hostilePagesStayCheap()
{
    // Deep nesting, a page of quotes and one of unterminated strings: each must come back
    // (the parser's depth bound, the scan's line and length bounds), with what precedes
    // the trouble still found.
    const QByteArray lead = "<video src=\"/first.mp4\"></video>";
    const QStringList first{"https://example.org/first.mp4"};
    QCOMPARE(extract(lead + QByteArray("<div>").repeated(800000)), first);
    QCOMPARE(extract(lead + "<script>" + QByteArray("'\"").repeated(1000000) + "</script>"), first);
    QCOMPARE(extract(lead + "<script>" + QByteArray("\"x.mp4").repeated(500000) + "</script>"),
             first + QStringList{"https://example.org/shows/episode/x.mp4"});
}

bool TestResolverService::resolves(const QUrl &baseUrl)
{
    ResolverTiming timing;
    timing.retryDelay = std::chrono::milliseconds(200);
    const auto loader = buildResolverRequest(baseUrl, pageLink(u"video.html"_s), timing);
    QSignalSpy loaded(loader.get(), &UrlLoader::loaded);
    QSignalSpy failed(loader.get(), &UrlLoader::failed);
    loader->load();
    return QTest::qWaitFor([&] { return !loaded.isEmpty() || !failed.isEmpty(); }, 30000) &&
           loaded.value(0).value(0).toStringList() == QStringList{pageLink(u"clips/a.mp4"_s)};
}

void TestResolverService::embeddedStartsOnDemandAgainAndStopsWithItsOwner()
{
    // No yt-dlp for the services: they read the page themselves, at once.
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", m_noYtDlp.toUtf8());
    QVERIFY(!EmbeddedResolver::findProgram().isEmpty());
    auto resolver = std::make_unique<EmbeddedResolver>(EmbeddedResolver::findProgram());
    QVERIFY(resolver->listen());
    QVERIFY(!resolver->isRunning());
    QVERIFY(resolves(resolver->baseUrl()));
    QVERIFY(resolver->isRunning());
    const qint64 first = resolver->processId();

    QSignalSpy ended(resolver.get(), &EmbeddedResolver::serviceEnded);
    kill(pid_t(first), SIGKILL);
    QVERIFY(ended.wait());
    QVERIFY(!resolver->isRunning());
    QVERIFY(resolves(resolver->baseUrl()));
    const auto second = pid_t(resolver->processId());
    QVERIFY(second != first && second > 0);

    resolver.reset();
    QCOMPARE(kill(second, 0), -1);
}

void TestResolverService::embeddedThatCannotStartClosesThePort()
{
    // A program that ends without ever serving stands for a broken installation.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ended as it started"));
    EmbeddedResolver resolver(u"/bin/false"_s);
    QVERIFY(resolver.listen());
    QSignalSpy ended(&resolver, &EmbeddedResolver::serviceEnded);
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, quint16(resolver.baseUrl().port()));
    QVERIFY(ended.wait());

    // Later clients are refused at once instead of waiting for an answer that cannot come.
    QTcpSocket later;
    QSignalSpy refused(&later, &QTcpSocket::errorOccurred);
    later.connectToHost(QHostAddress::LocalHost, quint16(resolver.baseUrl().port()));
    QVERIFY(refused.wait());
    QCOMPARE(later.error(), QAbstractSocket::ConnectionRefusedError);
}

// The app itself, given a page link on its command line with no resolver configured: the
// bundled service finds the clip on the page and the tile plays it, and the log shows the
// page's links without their passwords, and only so many. Killed without a chance to clean
// up, the app leaves no service behind.
void TestResolverService::pageLinkPlaysThroughTheBundledService()
{
    MediaGenerator media;
    const QString clip = media.clip();
    QVERIFY2(!clip.isEmpty(), qPrintable(media.failure()));
    TestHttpServer http(media.directory());
    QVERIFY(http.start());
    const QByteArray more = "http://viewer@" + http.url({}).authority().toUtf8() + "/more-";
    QByteArray links;
    for (int i = 1; i <= 12; ++i)
        links += "<a href=\"" + QByteArray(more).replace("@", ":Secret7Pw@") +
                 QByteArray::number(i) + ".mp4\">more</a>";
    QVERIFY(writeFile(QDir(media.directory()).filePath(u"watch.html"_s),
                      "<title>App clip</title><video src=\"" + QFileInfo(clip).fileName().toUtf8() +
                          "\"></video>" + links));

    // A settings folder of its own: nothing configured, whatever other tests stored. No
    // yt-dlp: the service reads the page itself, and names its links too.
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"MARQUETRIX_RESOLVER_URL", "http_proxy", "HTTP_PROXY", "all_proxy"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
    environment.insert(u"PATH"_s, config.path());
    environment.insert(u"QT_LOGGING_RULES"_s, u"marquetrix.*.info=true"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(MARQUETRIX_APP_PROGRAM), {http.url(u"watch.html"_s).toString()});
    QVERIFY(app.waitForStarted());
    QByteArray log;
    QVERIFY2(QTest::qWaitFor([&] { return (log += app.readAll()).contains("and playing"); }, 60000),
             log.right(4000).constData());
    const QByteArray clipUrl = http.url(QFileInfo(clip).fileName()).toEncoded();
    QVERIFY2(log.contains("Got video urls [\"" + clipUrl + "\", \"" + more + "1.mp4\""),
             log.constData());
    QVERIFY2(log.contains(more + "9.mp4\"] and 3 more") && !log.contains("Secret7Pw"),
             log.constData());

    QProcess pgrep;
    pgrep.start(u"pgrep"_s, {"-P", QString::number(app.processId()), "-x", "marquetrix-reso"});
    QVERIFY(pgrep.waitForFinished());
    const QList<QByteArray> services = pgrep.readAll().trimmed().split('\n');
    QCOMPARE(services.size(), 1);
    kill(pid_t(app.processId()), SIGKILL);
    QVERIFY(app.waitForFinished());
    QTRY_VERIFY(processEnded(services.first().toLongLong()));
}

QTEST_GUILESS_MAIN(TestResolverService)
#include "tst_resolverservice.moc"
