// Opening by link below the window: the link rules, the resolver client and page titles
// against HTTP servers on 127.0.0.1, the dialog's and the window's link logic on a fake
// engine, and the credential store on the test session's keyring. Every password typed is
// the sentinel, which the test's output must never show (see CMakeLists.txt).

#include "sentinel.h"
#include "testhttpserver.h"

#include "credentialstore.h"
#include "embeddedresolver.h"
#include "fakeengine.h"
#include "layoutstate.h"
#include "linkopener.h"
#include "linkrules.h"
#include "networksession.h"
#include "openedrecord.h"
#include "pagetitle.h"
#include "resolverbaseurl.h"
#include "secretredaction.h"
#include "secretstore.h"
#include "urlloader.h"
#include "videometadata.h"
#include "videoopenercontroller.h"
#include "viewstate.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace marquetrix;
using marquetrix::test::TestHttpServer;
using Answer = TestHttpServer::Answer;
using Kind = Answer::Kind;
using Road = LinkOpener::Road;

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(LinkOpener::Road)

namespace {

const QString kOpenFailure =
    QStringLiteral("Failed to open video. Please check the URL and try again.");

// Quick retries, so that failing four times stays fast; the product's pauses are checked once.
const ResolverTiming kQuick{.attemptTimeout = std::chrono::milliseconds(2000),
                            .retryDelay = std::chrono::milliseconds(20),
                            .maxRetryCount = 3,
                            .maxBodyBytes = 8 * 1024 * 1024};

QString uniqueHost(const QString &name)
{
    return QStringLiteral("%1-%2.example")
        .arg(name, QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// A resolver and the pages it resolves on one server: POSTs are resolver requests, GETs pages.
void serveResolverAndPage(TestHttpServer &server, const QByteArray &answer,
                          const QByteArray &page = "<title>Page title</title>")
{
    server.setScript([answer, page](const TestHttpServer::Request &request) {
        return Answer{.body = request.method == "POST" ? answer : page,
                      .contentType = request.method == "POST" ? "application/json" : "text/html"};
    });
}

// The window around the dialog and the link opener: the state objects and a fake engine.
struct Window
{
    Window()
    {
        dialog.setViewState(&viewState);
        dialog.setLayoutState(&layoutState);
        dialog.setEngine(&engine);
        viewState.setOpenURLVisible(true);
        dialog.setResolverTiming(kQuick);
        opener.setResolverTiming(kQuick);
    }

    QUrl openedUrl(int index = 0) const
    {
        return engine.listPlayers.at(index)->mediaList()->mediaAtIndex(0)->url();
    }
    bool dialogReset() const
    {
        return !viewState.openURLVisible() && dialog.videoUrl().isEmpty() &&
               dialog.username().isEmpty() && dialog.password().isEmpty() &&
               !dialog.saveCredentials() && dialog.errorMessage().isEmpty() &&
               !dialog.loadingURL() && dialog.loadingText().isEmpty();
    }
    std::shared_ptr<VideoMetadata> tile()
    {
        const auto record = openedRecord(engine, QUrl(QStringLiteral("file:///a.mp4")),
                                         kLocalFileOptions, QStringLiteral("a.mp4"));
        layoutState.appendVideoMeta(record);
        viewState.setOpenToPlayer(record->id());
        return record;
    }

    FakeMediaEngine engine;
    ViewState viewState;
    LayoutState layoutState;
    VideoOpenerController dialog;
    LinkOpener opener{viewState, layoutState, engine};
};

struct Outcome
{
    bool finished = false;
    bool succeeded = false;
    QStringList urls;
};

Outcome resolve(URLLoader &loader)
{
    Outcome outcome;
    QObject::connect(&loader, &URLLoader::loaded, [&](const QStringList &urls) {
        outcome = {true, true, urls};
    });
    QObject::connect(&loader, &URLLoader::failed, [&] { outcome = {true, false, {}}; });
    loader.load();
    if (!QTest::qWaitFor([&] { return outcome.finished; }, 20000))
        qWarning("the resolve did not end");
    return outcome;
}

} // namespace

class TestOpening : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void links_data();
    void links();
    void localFiles_data();
    void localFiles();
    void resolverAddress_data();
    void resolverAddress();
    void credentialsLeaveLogLines();

    void resolverClient_data();
    void resolverClient();
    void resolverFailsFourTimesWithPauses();
    void deletedLoaderReportsNothing();
    void pageTitles_data();
    void pageTitles();
    void pageTitleFailures_data();
    void pageTitleFailures();

    void directLinksOpenAsNewTiles_data();
    void directLinksOpenAsNewTiles();
    void pageLinksGoThroughTheResolver();
    void loadingTextsRotate();
    void unusableAnswersReturnToEditing_data();
    void unusableAnswersReturnToEditing();
    void linksReplaceTheTile_data();
    void linksReplaceTheTile();
    void goneTileReturnsToEditing_data();
    void goneTileReturnsToEditing();
    void cancelClearsTheTile();

    void receivedLocalFiles();
    void receivedPageLinks_data();
    void receivedPageLinks();

    void keyring_data();
    void keyring();
    void unreadableItemsAnswerNone_data();
    void unreadableItemsAnswerNone();
};

void TestOpening::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefixed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("resolver");
    QTest::addColumn<QString>("scheme");
    // Where the window takes the text given on its command line.
    QTest::addColumn<Road>("road");
    const auto row = [](const char *tag, const QString &text, const QString &prefixed, bool valid,
                        bool resolver, const char *scheme, Road road) {
        QTest::newRow(tag) << text << prefixed << valid << resolver << QString(scheme) << road;
    };
    const Road no = Road::Rejected;
    const Road direct = Road::Direct;
    const Road resolve = Road::Resolver;
    const QString pw = kSentinelPassword;
    row("no scheme", "example.com/clip.mp4", "https://example.com/clip.mp4", false, false, "", no);
    row("blanks, line break", " a.com/c.mp4 \n", "https://a.com/c.mp4", false, true, "", no);
    row("password", "u:" + pw + "@e.com/c.mp4", "https://u:" + pw + "@e.com/c.mp4", 0, 0, "", no);
    row("host without path", "https://e.com", "https://e.com", false, true, "https", no);
    row("root path", "https://e.com/", "https://e.com/", true, true, "https", resolve);
    row("http", "\thttp://e.com/x", "http://e.com/x", false, true, "", resolve);
    row("rtsp", "rtsp://cam/live", "rtsp://cam/live", true, false, "rtsp", direct);
    row("rtsp without path", "rtsp://cam", "rtsp://cam", false, false, "rtsp", no);
    row("rtsps", "rtsps://cam:322/live", "rtsps://cam:322/live", true, false, "rtsps", direct);
    row("RTSP", "RTSP://cam/live", "https://RTSP://cam/live", false, false, "rtsp", direct);
    row("HTTPS", "HTTPS://e.com/a.mp4", "https://HTTPS://e.com/a.mp4", false, false, "https",
        direct);
    row("file", "file:///tmp/c.mp4", "https://file:///tmp/c.mp4", false, false, "file", no);
    row("ftp", "ftp://e.com/a.mp4", "https://ftp://e.com/a.mp4", false, false, "ftp", no);
    row("no host", "https:///clip.mp4", "https:///clip.mp4", false, false, "https", no);
    row("blank in host", "https://e x.com/a.mkv", "https://e x.com/a.mkv", false, true, "https",
        no);
    row("query only", "https://e.com?x=1", "https://e.com?x=1", false, true, "https", no);
    row("MP4", "https://e.com/a/video.MP4", "https://e.com/a/video.MP4", true, true, "https",
        resolve);
    row("m3u8, query", "https://e.com/i.m3u8?t=1", "https://e.com/i.m3u8?t=1", true, 0, "https",
        direct);
    row("extension in the query", "https://e.com/w?f=a.mp4", "https://e.com/w?f=a.mp4", 1, 1,
        "https", resolve);
    row("ts", "http://e.com/s/1.ts", "http://e.com/s/1.ts", true, false, "http", direct);
    row("encoded blank", "https://e.com/my%20c.mkv", "https://e.com/my%20c.mkv", 1, 0, "https",
        direct);
}

void TestOpening::links()
{
    QFETCH(QString, text);
    QFETCH(QString, prefixed);
    QFETCH(bool, valid);
    QFETCH(bool, resolver);
    QFETCH(QString, scheme);
    QFETCH(Road, road);
    QCOMPARE(prefixedLink(text), prefixed);
    QCOMPARE(isValidVideoURL(text), valid);
    QCOMPARE(needsResolver(text), resolver);
    QCOMPARE(linkScheme(text), scheme);
    QCOMPARE(isNetworkScheme(scheme), !scheme.isEmpty() && scheme != u"file" && scheme != u"ftp");
    QVERIFY(!shownLink(prefixed).contains(kSentinelPassword));

    // Without a scheme the text is a file's name, which the notice names as given.
    if (text.contains(kSentinelPassword))
        return;
    Window window;
    window.opener.setResolverUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    QCOMPARE(window.opener.open(text.toUtf8()), road);
    QCOMPARE(window.viewState.showFailedToOpenAlert(), road == Road::Rejected);
    if (road != Road::Direct)
        return;
    // The store is asked for the host's credentials first.
    QTRY_COMPARE(window.layoutState.videoMetas().size(), 1);
    QCOMPARE(window.openedUrl(), QUrl(text.trimmed()));
    QCOMPARE(window.engine.listPlayers.first()->options, kDirectLinkOptions);
}

void TestOpening::localFiles_data()
{
    QTest::addColumn<QString>("argument");
    // The path bytes and their file URL; empty for arguments that are not local files.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("url");
    const auto row = [](const char *tag, const char *argument, const char *path, const char *url) {
        QTest::newRow(tag) << QString(argument) << QByteArray(path) << QString(url);
    };
    row("blank", "file:///tmp/a%20b.mp4", "/tmp/a b.mp4", "file:///tmp/a%20b.mp4");
    row("not UTF-8", "file:///tmp/%FF%FE.mp4", "/tmp/\xff\xfe.mp4", "file:///tmp/%FF%FE.mp4");
    row("blanks around", "file:///tmp/%20c.mp4%20", "/tmp/ c.mp4 ", "file:///tmp/%20c.mp4%20");
    row("reserved", "file:///tmp/1%25%23%3F.mp4", "/tmp/1%#?.mp4", "file:///tmp/1%25%23%3F.mp4");
    row("UTF-8", "file:///tmp/%C3%A9.mkv", "/tmp/\xc3\xa9.mkv", "file:///tmp/%C3%A9.mkv");
    row("localhost", "file://localhost/tmp/x.mp4", "/tmp/x.mp4", "file:///tmp/x.mp4");
    row("single slash", "FILE:/tmp/x.mp4", "/tmp/x.mp4", "file:///tmp/x.mp4");
    row("another host", "file://nas/tmp/x.mp4", "", "");
    row("relative", "sub/clip.mp4", "", "");
    row("rtsps", "rtsps://cam/live", "", "");
}

void TestOpening::localFiles()
{
    QFETCH(QString, argument);
    QFETCH(QByteArray, path);
    QFETCH(QString, url);
    QCOMPARE(localFilePath(QUrl(argument, QUrl::StrictMode)), path);
    if (path.isEmpty())
        return;
    const QUrl fileUrl = localFileUrl(path);
    QCOMPARE(fileUrl.toString(QUrl::FullyEncoded), url);
    QCOMPARE(localFilePath(fileUrl), path);
    QCOMPARE(shownLink(url), QString::fromUtf8(path));
}

void TestOpening::resolverAddress_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("environment");
    // Empty for the service bundled with the app.
    QTest::addColumn<QString>("address");
    const QString local = QStringLiteral("http://127.0.0.1:9/r");
    QTest::newRow("bundled") << ""
                             << ""
                             << "";
    QTest::newRow("environment") << "" << local << local;
    QTest::newRow("setting first") << "https://r.lan/" << local << "https://r.lan/";
    QTest::newRow("unusable setting") << "r.lan" << local << local;
    QTest::newRow("unusable environment") << ""
                                          << "ftp://x/"
                                          << "";
}

void TestOpening::resolverAddress()
{
    QFETCH(QString, setting);
    QFETCH(QString, environment);
    QFETCH(QString, address);
    QSettings settings(QStringLiteral("Marquetrix"), QStringLiteral("Marquetrix"));
    settings.setValue(QStringLiteral("resolverUrl"), setting);
    if (setting.isEmpty())
        settings.remove(QStringLiteral("resolverUrl"));
    settings.sync();
    qputenv("MARQUETRIX_RESOLVER_URL", environment.toUtf8());
    if (environment.isEmpty())
        qunsetenv("MARQUETRIX_RESOLVER_URL");
    const auto bundled = EmbeddedResolver::sharedBaseUrl();
    QVERIFY(bundled);
    QCOMPARE(resolverBaseUrl().toString(), address.isEmpty() ? bundled->toString() : address);
    settings.remove(QStringLiteral("resolverUrl"));
    qunsetenv("MARQUETRIX_RESOLVER_URL");
}

void TestOpening::credentialsLeaveLogLines()
{
    const QList<std::pair<QString, QString>> lines{
        {"`http://u:pw@127.0.0.1:80/a.mp4' gives", "`http://127.0.0.1:80/a.mp4' gives"},
        {"location='u:pw@h:1/x' file='(null)'", "location='h:1/x' file='(null)'"},
        {"from rtsp://a:@x/1 to http://c:d@y/2", "from rtsp://x/1 to http://y/2"},
        {"mail me@example.com at http://h/x", "mail me@example.com at http://h/x"}};
    for (const auto &[line, logged] : lines)
        QCOMPARE(withoutUrlCredentials(line), logged);
}

void TestOpening::resolverClient_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Empty for a failure.
    QTest::addColumn<QStringList>("urls");
    const auto row = [](const char *tag, int status, const QByteArray &body, QStringList urls) {
        QTest::newRow(tag) << Kind::Reply << status << body << urls;
    };
    row("one", 200, R"({"urls":["https://c/a.m3u8"]})", {"https://c/a.m3u8"});
    row("extra members, order kept", 200, R"({"t":"x","urls":["https://b/2","https://a/1"]})",
        {"https://b/2", "https://a/1"});
    row("status 500, valid body", 500, R"({"urls":["rtsp://c/l"]})", {"rtsp://c/l"});
    row("empty list", 200, R"({"urls":[]})", {});
    row("no urls", 200, R"({"url":"x"})", {});
    row("urls not an array", 200, R"({"urls":"https://a/1"})", {});
    row("an entry not a string", 200, R"({"urls":["https://a/1",2]})", {});
    row("array", 200, R"(["https://a/1"])", {});
    row("empty body", 200, "", {});
    // A whole, valid answer, only too large: the bound is not just a stream guard.
    row("9 MiB", 200, R"({"urls":["https://a/1"],"p":")" + QByteArray(9 << 20, 'p') + "\"}", {});
    QTest::newRow("never answers") << Kind::Stall << 200 << QByteArray() << QStringList();
    QTest::newRow("closes") << Kind::Close << 200 << QByteArray() << QStringList();
    QTest::newRow("endless") << Kind::Endless << 200 << QByteArray() << QStringList();
}

void TestOpening::resolverClient()
{
    QFETCH(Kind, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, urls);
    const bool succeeds = !urls.isEmpty() || body == R"({"urls":[]})";
    TestHttpServer server;
    server.answer({.kind = kind, .status = status, .body = body});
    QVERIFY(server.start());
    const QString link = QStringLiteral("https://example.com/watch?v=1&t=\"2\"");
    // A stall always ends in the attempt's timeout: no need to wait long for it.
    ResolverTiming timing = kQuick;
    if (kind == Kind::Stall)
        timing.attemptTimeout = std::chrono::milliseconds(300);
    auto loader = buildResolverRequest(server.url(QStringLiteral("/api/resolve")), link, timing);
    QCOMPARE(loader->request().url(), server.url(QStringLiteral("/api/resolve")));
    const Outcome outcome = resolve(*loader);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.succeeded, succeeds);
    QCOMPARE(outcome.urls, urls);
    QCOMPARE(loader->attempts(), succeeds ? 1 : 4);
    // Qt's client sends a request once more by itself when the connection closes unanswered.
    const auto requests = server.requests();
    if (kind == Kind::Close)
        QCOMPARE_GE(requests.size(), 4);
    else
        QCOMPARE(requests.size(), succeeds ? 1 : 4);
    QCOMPARE(requests.first().method, QByteArray("POST"));
    QCOMPARE(requests.first().target, QByteArray("/api/resolve"));
    QCOMPARE(requests.first().body,
             QJsonDocument(QJsonObject{{"url", link}}).toJson(QJsonDocument::Compact));
    // Each attempt stopped reading soon after its bound.
    QCOMPARE_LT(server.endlessBytesSent(), 4 * 64 * 1024 * 1024);
}

void TestOpening::resolverFailsFourTimesWithPauses()
{
    TestHttpServer server;
    server.answer({.status = 404, .body = "<title>Not here</title>", .contentType = "text/html"});
    QVERIFY(server.start());
    auto loader = buildResolverRequest(server.url({}), QStringLiteral("https://e.com/x"));
    QCOMPARE(loader->request().transferTimeout(), 20000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!resolve(*loader).succeeded);
    QCOMPARE(server.requestCount(), 4);
    // Three pauses of a second between the four attempts.
    QCOMPARE_GE(clock.elapsed(), 3000);
}

void TestOpening::deletedLoaderReportsNothing()
{
    TestHttpServer server;
    server.answer({.kind = Kind::Stall});
    QVERIFY(server.start());
    auto loader = buildResolverRequest(server.url({}), QStringLiteral("https://e.com/x"), kQuick);
    bool reported = false;
    connect(loader.get(), &URLLoader::failed, this, [&] { reported = true; });
    loader->load();
    QTRY_COMPARE(server.requestCount(), 1);
    loader.reset();
    QTest::qWait(900);
    QVERIFY(!reported);
    QCOMPARE(server.requestCount(), 1);
}

void TestOpening::pageTitles_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("title");
    const auto row = [](const char *tag, int status, const char *body, const char *title) {
        QTest::newRow(tag) << status << QByteArray(body) << QString::fromUtf8(title);
    };
    row("one line", 200, "<head><title>My clip</title></head>", "My clip");
    row("two lines", 200, "<title>My\nclip</title>", "typed");
    row("the last wins", 200, "<title>A</title>\n<p>\n<title>B</title>", "B");
    row("unchanged", 200, "<title> A &amp; B </title>", " A &amp; B ");
    row("UTF-8", 200, "<title>Über 🎬</title>", "Über 🎬");
    row("no title", 200, "<html></html>", "typed");
    row("403", 403, "<title>Members only</title>", "Members only");
    row("not UTF-8", 200, "<title>caf\xe9</title>", "typed");
}

void TestOpening::pageTitles()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, title);
    TestHttpServer server;
    server.answer({.status = status, .body = body, .contentType = "text/html"});
    QVERIFY(server.start());
    const auto record = std::make_shared<VideoMetadata>(QUuid::createUuid(), nullptr);
    record->setTitle(QStringLiteral("typed"));
    QSignalSpy finished(&sharedNetworkSession(), &QNetworkAccessManager::finished);
    bool failed = false;
    fetchPageTitle(server.url(QStringLiteral("/watch?v=1")), record, this, [&] { failed = true; });
    QVERIFY(finished.wait());
    QCOMPARE(record->title(), title);
    QCOMPARE(failed, status != 200);
    const TestHttpServer::Request request = server.requests().value(0);
    QCOMPARE(request.method + ' ' + request.target, QByteArray("GET /watch?v=1"));
    QCOMPARE(request.headers.value("user-agent"),
             QByteArray("Mozilla/5.0 (X11; Linux i686; rv:109.0) Gecko/20100101 Firefox/121.0"));
}

void TestOpening::pageTitleFailures_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("never answers") << Kind::Stall;
    QTest::newRow("closes") << Kind::Close;
    QTest::newRow("endless") << Kind::Endless;
}

void TestOpening::pageTitleFailures()
{
    QFETCH(Kind, kind);
    TestHttpServer server;
    server.answer({.kind = kind});
    QVERIFY(server.start());
    const auto record = std::make_shared<VideoMetadata>(QUuid::createUuid(), nullptr);
    record->setTitle(QStringLiteral("typed"));
    bool failed = false;
    fetchPageTitle(
        server.url({}), record, this, [&] { failed = true; }, std::chrono::milliseconds(500));
    QTRY_VERIFY_WITH_TIMEOUT(failed, 10000);
    QCOMPARE(record->title(), QStringLiteral("typed"));

    // A caller that is gone is not called; the record that is gone is not touched.
    auto *gone = new QObject;
    bool calledAfterGone = false;
    fetchPageTitle(
        server.url({}), std::make_shared<VideoMetadata>(QUuid::createUuid(), nullptr), gone,
        [&] { calledAfterGone = true; }, std::chrono::milliseconds(300));
    delete gone;
    QSignalSpy finished(&sharedNetworkSession(), &QNetworkAccessManager::finished);
    QVERIFY(finished.wait(5000));
    QVERIFY(!calledAfterGone);
}

void TestOpening::directLinksOpenAsNewTiles_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("title");
    const auto row = [](const char *tag, const char *typed, const char *user, const char *pw,
                        const char *opened, const char *title) {
        QTest::newRow(tag) << QString(typed) << QString(user) << QString::fromUtf8(pw)
                           << QString(opened) << QString(title);
    };
    row("no scheme", " e.com/clip.mp4\n", "", "", "https://e.com/clip.mp4", "clip.mp4");
    row("rtsp", "rtsp://camera/live", "", "", "rtsp://camera/live", "live");
    row("playlist, query", "https://e.com/i.m3u8?t=1", "", "", "https://e.com/i.m3u8?t=1",
        "i.m3u8");
    row("user, empty password", "https://e.com:8/v.mp4?x=1", "u", "", "https://u:@e.com:8/v.mp4",
        "v.mp4");
    row("none: unchanged", "https://e.com:8/v.mp4?x=1#t", "", "", "https://e.com:8/v.mp4?x=1#t",
        "v.mp4");
    row("escaped", "https://e.com/a%20b.mp4", "me@home", "p:ss/w@rd",
        "https://me%40home:p:ss%2Fw%40rd@e.com/a%20b.mp4", "a b.mp4");
    row("both", "rtsp://cam:554/live", "admin", "pä ss", "rtsp://admin:p%C3%A4%20ss@cam:554/live",
        "live");
}

void TestOpening::directLinksOpenAsNewTiles()
{
    QFETCH(QString, typed);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, opened);
    QFETCH(QString, title);
    Window window;
    window.dialog.setVideoUrl(typed);
    window.dialog.setUsername(username);
    window.dialog.setPassword(password);
    window.dialog.openEnteredURL();
    QCOMPARE(window.layoutState.videoMetas().size(), 1);
    const auto &record = window.layoutState.videoMetas().first();
    QCOMPARE(record->title(), title);
    QVERIFY(!record->isStreamingURL());
    QCOMPARE(window.engine.listPlayers.size(), 1);
    QCOMPARE(window.engine.listPlayers.first()->options, kDirectLinkOptions);
    QCOMPARE(window.engine.listPlayers.first()->repeatMode, 0);
    QCOMPARE(window.openedUrl().toString(QUrl::FullyEncoded), opened);
    QVERIFY(window.dialogReset());
    QVERIFY(window.viewState.openToPlayer().isNull());
}

void TestOpening::pageLinksGoThroughTheResolver()
{
    TestHttpServer server;
    serveResolverAndPage(server, R"({"urls":["https://cdn.example/v/master.m3u8","x"]})",
                         "<title>Cat video</title>");
    QVERIFY(server.start());
    Window window;
    window.dialog.setUrl(server.url(QStringLiteral("/resolve")));
    const QString page = server.url(QStringLiteral("/watch/1")).toString();
    window.dialog.setVideoUrl(page);
    window.dialog.setUsername(QStringLiteral("ignored"));
    window.dialog.openEnteredURL();
    QVERIFY(window.dialog.loadingURL());
    QVERIFY(window.layoutState.videoMetas().isEmpty());

    QTRY_COMPARE(window.layoutState.videoMetas().size(), 1);
    const auto record = window.layoutState.videoMetas().first();
    QVERIFY(record->isStreamingURL());
    QCOMPARE(window.engine.listPlayers.first()->options, kResolvedStreamOptions);
    QCOMPARE(window.openedUrl(), QUrl(QStringLiteral("https://cdn.example/v/master.m3u8")));
    QVERIFY(window.dialogReset());
    QTRY_COMPARE(record->title(), QStringLiteral("Cat video"));
    // The link went to the resolver as typed, without the credentials.
    QCOMPARE(server.requests().first().body, "{\"url\":\"" + page.toUtf8() + "\"}");
}

void TestOpening::loadingTextsRotate()
{
    TestHttpServer server;
    server.answer({.kind = Kind::Stall});
    QVERIFY(server.start());
    Window window;
    window.dialog.setUrl(server.url({}));
    // Loading lasts past the dialog's first tick, 1.5 s in.
    window.dialog.setResolverTiming({.attemptTimeout = std::chrono::milliseconds(700),
                                     .retryDelay = std::chrono::milliseconds(20),
                                     .maxRetryCount = 3,
                                     .maxBodyBytes = 1024});
    window.dialog.setVideoUrl(QStringLiteral("https://example.com/page"));
    window.dialog.openEnteredURL();
    QVERIFY(window.dialog.loadingURL());
    QVERIFY(window.dialog.loadingText().isEmpty());
    // The dialog's own tick shows the first text.
    QTRY_VERIFY_WITH_TIMEOUT(!window.dialog.loadingText().isEmpty(), 2500);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString before = window.dialog.loadingText();
        window.dialog.rotateLoadingText();
        QVERIFY(window.dialog.loadingText() != before);
        seen.insert(window.dialog.loadingText());
    }
    QCOMPARE(seen, QSet<QString>(VideoOpenerController::texts().begin(),
                                 VideoOpenerController::texts().end()));
    // Loading ends (every attempt timed out): the next tick empties the text.
    QTRY_VERIFY_WITH_TIMEOUT(!window.dialog.loadingURL(), 10000);
    QCOMPARE(window.dialog.errorMessage(), kOpenFailure);
    window.dialog.rotateLoadingText();
    QVERIFY(window.dialog.loadingText().isEmpty());
}

void TestOpening::unusableAnswersReturnToEditing_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("resolver fails") << QByteArray();
    QTest::newRow("empty list") << QByteArray(R"({"urls":[]})");
    QTest::newRow("first not a URL") << QByteArray(R"({"urls":["no url","https://a/b"]})");
    QTest::newRow("first a file") << QByteArray(R"({"urls":["file:///etc/hosts"]})");
}

void TestOpening::unusableAnswersReturnToEditing()
{
    QFETCH(QByteArray, answer);
    TestHttpServer server;
    if (answer.isEmpty())
        server.answer({.status = 404, .body = "<html>no</html>", .contentType = "text/html"});
    else
        serveResolverAndPage(server, answer);
    QVERIFY(server.start());
    Window window;
    window.dialog.setUrl(server.url({}));
    window.dialog.setVideoUrl(QStringLiteral("https://example.com/page"));
    window.dialog.openEnteredURL();
    QTRY_VERIFY(!window.dialog.loadingURL());
    QCOMPARE(window.dialog.errorMessage(), kOpenFailure);
    QVERIFY(window.dialog.loadingText().isEmpty());
    QVERIFY(window.viewState.openURLVisible());
    QCOMPARE(window.dialog.videoUrl(), QStringLiteral("https://example.com/page"));
    QVERIFY(window.engine.listPlayers.isEmpty());
}

void TestOpening::linksReplaceTheTile_data()
{
    QTest::addColumn<bool>("resolved");
    QTest::newRow("direct link") << false;
    QTest::newRow("page link") << true;
}

void TestOpening::linksReplaceTheTile()
{
    QFETCH(bool, resolved);
    TestHttpServer server;
    serveResolverAndPage(server, R"({"urls":["https://cdn.example/live.m3u8"]})",
                         "<title>Live now</title>");
    QVERIFY(server.start());
    Window window;
    window.dialog.setUrl(server.url(QStringLiteral("/r")));
    const auto tile = window.tile();
    window.dialog.setVideoUrl(resolved ? server.url(QStringLiteral("/live")).toString()
                                       : QStringLiteral("https://example.com/b.mkv?k=1"));
    window.dialog.setUsername(QStringLiteral("u"));
    window.dialog.setPassword(QStringLiteral("p"));
    window.dialog.openEnteredURL();

    // Cleared once the step posted to the main queue has run.
    QTRY_VERIFY(window.viewState.openToPlayer().isNull());
    QCOMPARE(tile->newURL(), resolved ? QUrl(QStringLiteral("https://cdn.example/live.m3u8"))
                                      : QUrl(QStringLiteral("https://u:p@example.com/b.mkv")));
    QCOMPARE(tile->isStreamingURL(), resolved);
    QVERIFY(window.dialogReset());
    QCOMPARE(window.layoutState.videoMetas().size(), 1);
    QCOMPARE(window.engine.listPlayers.size(), 1);
    if (!resolved) {
        QCOMPARE(tile->title(), QStringLiteral("b.mkv"));
        return;
    }
    // The binding plays the new video under a new record just before the old one; the
    // page's title goes to that one.
    const auto next = VideoMetadata::replacement(*tile, window.engine.createListPlayer({}),
                                                 QStringLiteral("live.m3u8"));
    window.layoutState.insertVideoMeta(0, next);
    QTRY_COMPARE(next->title(), QStringLiteral("Live now"));
    QCOMPARE(tile->title(), QStringLiteral("a.mp4"));
}

void TestOpening::goneTileReturnsToEditing_data()
{
    linksReplaceTheTile_data();
}

void TestOpening::goneTileReturnsToEditing()
{
    QFETCH(bool, resolved);
    TestHttpServer server;
    serveResolverAndPage(server, R"({"urls":["https://cdn.example/a.m3u8"]})");
    QVERIFY(server.start());
    Window window;
    window.dialog.setUrl(server.url({}));
    window.viewState.setOpenToPlayer(QUuid::createUuid());
    window.dialog.setVideoUrl(resolved ? QStringLiteral("https://example.com/page")
                                       : QStringLiteral("https://example.com/a.mp4"));
    window.dialog.openEnteredURL();
    QTRY_COMPARE(window.dialog.errorMessage(), kOpenFailure);
    QVERIFY(!window.dialog.loadingURL());
    QVERIFY(window.viewState.openURLVisible());
    QVERIFY(window.engine.listPlayers.isEmpty());
    // The next attempt opens a new tile instead of aiming at the gone one again.
    QVERIFY(window.viewState.openToPlayer().isNull());
}

// A later "Open URL" from the toolbar must add a tile, not replace this one.
void TestOpening::cancelClearsTheTile()
{
    Window window;
    window.viewState.setOpenToPlayer(QUuid::createUuid());
    window.dialog.setVideoUrl(QStringLiteral("https://example.com/a.mp4"));
    window.dialog.cancel();
    QVERIFY(window.viewState.openToPlayer().isNull());
    QVERIFY(window.dialogReset());
    QVERIFY(window.engine.listPlayers.isEmpty());
}

void TestOpening::receivedLocalFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("holiday clip.mkv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Window window;
    QCOMPARE(window.opener.open(path.toUtf8()), Road::LocalFile);
    QCOMPARE(window.opener.open(QUrl::fromLocalFile(path)), Road::LocalFile);
    QCOMPARE(window.layoutState.videoMetas().size(), 2);
    QCOMPARE(window.layoutState.videoMetas().first()->title(), QStringLiteral("holiday clip.mkv"));
    QCOMPARE(window.openedUrl(), QUrl::fromLocalFile(path));
    QCOMPARE(window.engine.listPlayers.first()->options, kLocalFileOptions);
}

void TestOpening::receivedPageLinks_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("resolved") << QByteArray(R"({"urls":["https://cdn.example/a.m3u8"]})");
    QTest::newRow("resolver fails") << QByteArray();
    QTest::newRow("resolver names nothing") << QByteArray(R"({"urls":[]})");
}

void TestOpening::receivedPageLinks()
{
    QFETCH(QByteArray, answer);
    TestHttpServer server;
    if (answer.isEmpty())
        server.answer({.status = 404});
    else
        serveResolverAndPage(server, answer, "<title>Dropped page</title>");
    QVERIFY(server.start());
    Window window;
    window.opener.setResolverUrl(server.url(QStringLiteral("/resolve")));
    QCOMPARE(window.opener.open(server.url(QStringLiteral("/watch"))), Road::Resolver);
    if (!answer.contains("https")) {
        QTRY_VERIFY(window.viewState.showFailedToOpenAlert());
        QVERIFY(window.layoutState.videoMetas().isEmpty());
        return;
    }
    QTRY_COMPARE(window.layoutState.videoMetas().size(), 1);
    const auto record = window.layoutState.videoMetas().first();
    QVERIFY(record->isStreamingURL());
    QCOMPARE(window.engine.listPlayers.first()->options, kResolvedStreamOptions);
    QCOMPARE(window.openedUrl(), QUrl(QStringLiteral("https://cdn.example/a.m3u8")));
    QTRY_COMPARE(record->title(), QStringLiteral("Dropped page"));
    QVERIFY(!window.viewState.showFailedToOpenAlert());
}

void TestOpening::keyring_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::newRow("sentinel") << "sam" << kSentinelPassword;
    QTest::newRow("non-ASCII") << "bob"
                               << "pässwörd €😀";
    QTest::newRow("empty user name") << ""
                                     << "only-a-password";
    QTest::newRow("empty password") << "carol"
                                    << "";
    QTest::newRow("quotes and blanks") << "d a\"v'e"
                                       << "  with blanks \t\"'\\ ";
}

// Stored through the dialog (typed fields, then once more from the URL: the same item), found
// for its host only, replaced by the next store, and in the forms that answer later.
void TestOpening::keyring()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    const QString host = uniqueHost(QStringLiteral("stored"));
    Window window;
    window.dialog.setVideoUrl(QStringLiteral("https://%1/cam.mp4").arg(host));
    window.dialog.setUsername(username);
    window.dialog.setPassword(password);
    window.dialog.setSaveCredentials(true);
    window.dialog.openEnteredURL();
    // Stored from the typed fields, and once more from the URL when it carries both.
    QTRY_VERIFY(getCredentials(host));
    QVERIFY(!window.dialog.failedToSaveCredentials());
    std::optional<Credentials> found = getCredentials(host);
    QVERIFY(found);
    QCOMPARE(found->server, host);
    QCOMPARE(found->username, username);
    QCOMPARE(found->password, password);
    QVERIFY(!getCredentials(uniqueHost(QStringLiteral("other"))));

    // A link dropped on the window carries them, without its query.
    QCOMPARE(window.opener.open(QUrl(QStringLiteral("https://%1:8443/v.mp4?x=1").arg(host))),
             Road::Direct);
    QTRY_COMPARE(window.layoutState.videoMetas().size(), 2);
    const QUrl opened = window.openedUrl(1);
    QCOMPARE(opened.userName() + ':' + opened.password(), username + ':' + password);
    QCOMPARE(opened.toString(QUrl::RemoveUserInfo),
             QStringLiteral("https://%1:8443/v.mp4").arg(host));

    bool stored = false;
    storeCredentialsLater({.server = host, .username = username, .password = QStringLiteral("new")},
                          this, [&](std::optional<KeychainError> error) { stored = !error; });
    QVERIFY(!stored);
    QTRY_VERIFY(stored);
    bool answered = false;
    getCredentialsLater(host, this, [&](std::optional<Credentials> c) {
        found = std::move(c);
        answered = true;
    });
    QVERIFY(!answered);
    QTRY_VERIFY(answered);
    QCOMPARE(found.value_or(Credentials{}).password, QStringLiteral("new"));
    // A caller that has gone away is not called.
    auto *gone = new QObject;
    getCredentialsLater(host, gone, [&](std::optional<Credentials>) { answered = false; });
    delete gone;
    bool control = false;
    getCredentialsLater(host, this, [&](std::optional<Credentials>) { control = true; });
    QTRY_VERIFY(control);
    QVERIFY(answered);
}

void TestOpening::unreadableItemsAnswerNone_data()
{
    QTest::addColumn<bool>("withUser");
    QTest::newRow("no user name (another program's item)") << false;
    QTest::newRow("password not UTF-8") << true;
}

void TestOpening::unreadableItemsAnswerNone()
{
    QFETCH(bool, withUser);
    const QString host = uniqueHost(QStringLiteral("odd"));
    if (withUser) {
        int status = 1;
        SecretStore::store(host, QStringLiteral("frank"), "\xff\xfe\xfd", this,
                           [&](int s) { status = s; });
        QTRY_COMPARE(status, SecretStore::kSuccess);
    } else {
        // As another program writes it: the schema and the host, but no user attribute.
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {"store", "--label=other", "xdg:schema", "org.gnome.keyring.NetworkPassword",
                    "server", host});
        tool.write("pw");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
    }
    QTest::ignoreMessage(QtWarningMsg, "Found credentials but failed to read as map");
    QVERIFY(!getCredentials(host));
}

QTEST_GUILESS_MAIN(TestOpening)
#include "tst_opening.moc"
