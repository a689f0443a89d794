// Opening by link below the window: the link rules, the resolver client and page titles
// against HTTP servers on 127.0.0.1, the dialog's and the window's link logic on a fake
// engine, and the credential store on the test session's keyring.
// Every password typed is the sentinel, which the test's output must never show (see
// CMakeLists.txt).

#include "sentinel.h"
#include "testhttpserver.h"

#include "credentialstore.h"
#include "embeddedresolver.h"
#include "fakeengine.h"
#include "hlsplaylist.h"
#include "layoutstate.h"
#include "linkopener.h"
#include "linkrules.h"
#include "media.h"
#include "medialist.h"
#include "medialistplayer.h"
#include "mediaplayer.h"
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
#include <QTest>

using namespace Qt::StringLiterals;
using namespace marquetrix;
using marquetrix::test::TestHttpServer;
using Answer = TestHttpServer::Answer;
using Kind = Answer::Kind;
using Road = LinkOpener::Road;

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(LinkOpener::Road)

namespace {

const QString kOpenFailure = u"Failed to open video. Please check the URL and try again."_s;

// Quick retries, so that failing four times stays fast; the product's pauses are checked once.
const ResolverTiming kQuick{.attemptTimeout = std::chrono::milliseconds(2000),
                            .retryDelay = std::chrono::milliseconds(20),
                            .maxRetryCount = 3,
                            .maxBodyBytes = 8 * 1024 * 1024};

QString uniqueHost(const QString &name)
{
    return u"%1-%2.example"_s.arg(name, QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// The window around the dialog and the link opener: the state objects and a fake engine.
struct Window
{
    Window()
    {
        dialog.setViewState(&viewState);
        dialog.setLayoutState(&layoutState);
        dialog.setEngine(&engine);
        viewState.setOpenUrlVisible(true);
        dialog.setResolverTiming(kQuick);
        opener.setResolverTiming(kQuick);
    }
    QUrl openedUrl(int index = 0) const
    {
        return engine.listPlayers.at(index)->mediaList()->mediaAtIndex(0)->url();
    }
    bool dialogReset() const
    {
        return !viewState.openUrlVisible() && dialog.videoUrl().isEmpty() &&
               dialog.username().isEmpty() && dialog.password().isEmpty() &&
               !dialog.saveCredentials() && dialog.errorMessage().isEmpty() &&
               !dialog.loadingUrl() && dialog.loadingText().isEmpty();
    }

    FakeMediaEngine engine;
    ViewState viewState;
    LayoutState layoutState;
    VideoOpenerController dialog;
    LinkOpener opener{viewState, layoutState, engine};
};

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
    void resolverClient_data();
    void resolverClient();
    void pageTitles_data();
    void pageTitles();
    void hlsPlaylists_data();
    void hlsPlaylists();
    void dialog_data();
    void dialog();
    void keyring_data();
    void keyring();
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
    row("file", "file:///tmp/c.mp4", "https://file:///tmp/c.mp4", false, false, "file", no);
    row("ftp", "ftp://e.com/a.mp4", "https://ftp://e.com/a.mp4", false, false, "ftp", no);
    row("no host", "https:///clip.mp4", "https:///clip.mp4", false, false, "https", no);
    row("blank in host", "https://e x.com/a.mkv", "https://e x.com/a.mkv", 0, 1, "https", no);
    row("MP4", "https://e.com/a/v.MP4", "https://e.com/a/v.MP4", true, true, "https", resolve);
    row("m3u8, query", "https://e.com/i.m3u8?t=1", "https://e.com/i.m3u8?t=1", 1, 0, "https",
        direct);
    row("extension in the query", "https://e.com/w?f=a.mp4", "https://e.com/w?f=a.mp4", 1, 1,
        "https", resolve);
    row("encoded blank", "http://e.com/my%20c.ts", "http://e.com/my%20c.ts", 1, 0, "http", direct);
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
    QCOMPARE(isValidVideoUrl(text), valid);
    QCOMPARE(needsResolver(text), resolver);
    QCOMPARE(linkScheme(text), scheme);
    QCOMPARE(isNetworkScheme(scheme), !scheme.isEmpty() && scheme != u"file" && scheme != u"ftp");
    QVERIFY(!shownLink(prefixed).contains(kSentinelPassword));
    QCOMPARE(urlWithCredentials(QUrl(prefixed), {}, {}), QUrl(prefixed));
    Window window;
    window.opener.setResolverUrl(QUrl(u"http://127.0.0.1:9/"_s));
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
    QCOMPARE(linkScheme(argument),
             argument.contains(u':') ? argument.section(u':', 0, 0).toLower() : "");
    if (path.isEmpty())
        return;
    const QUrl fileUrl = localFileUrl(path);
    QCOMPARE(fileUrl.toString(QUrl::FullyEncoded), url);
    QCOMPARE(localFilePath(fileUrl), path);
    QCOMPARE(shownLink(url), QString::fromUtf8(path));
    // Log lines lose the credentials of every URL in them, and nothing else.
    QCOMPARE(withoutUrlCredentials("`http://u:pw@h:80/a' location='u:pw@h:1/x' rtsp://a:@x/1 " +
                                   url + " me@example.com"),
             "`http://h:80/a' location='h:1/x' rtsp://x/1 " + url + " me@example.com");
}

void TestOpening::resolverAddress_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("environment");
    // Empty for the service bundled with the app.
    QTest::addColumn<QString>("address");
    const QString local = u"http://127.0.0.1:9/r"_s;
    QTest::newRow("bundled") << QString() << QString() << QString();
    QTest::newRow("environment") << QString() << local << local;
    QTest::newRow("setting first") << "https://r.lan/" << local << "https://r.lan/";
    QTest::newRow("unusable setting") << "r.lan" << local << local;
    QTest::newRow("unusable environment") << QString() << "ftp://x/" << QString();
}

void TestOpening::resolverAddress()
{
    QFETCH(QString, setting);
    QFETCH(QString, environment);
    QFETCH(QString, address);
    QSettings settings(u"Marquetrix"_s, u"Marquetrix"_s);
    settings.setValue(u"resolverUrl"_s, setting);
    if (setting.isEmpty())
        settings.remove(u"resolverUrl"_s);
    settings.sync();
    qputenv("MARQUETRIX_RESOLVER_URL", environment.toUtf8());
    if (environment.isEmpty())
        qunsetenv("MARQUETRIX_RESOLVER_URL");
    const auto bundled = EmbeddedResolver::sharedBaseUrl();
    QVERIFY(bundled);
    QCOMPARE(resolverBaseUrl().toString(), address.isEmpty() ? bundled->toString() : address);
    settings.remove(u"resolverUrl"_s);
    qunsetenv("MARQUETRIX_RESOLVER_URL");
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
    row("extra members, order kept", 200, R"({"t":"x","urls":["https://b/2","https://a/1"]})",
        {"https://b/2", "https://a/1"});
    row("status 500, valid body", 500, R"({"urls":["rtsp://c/l"]})", {"rtsp://c/l"});
    row("empty list", 200, R"({"urls":[]})", {});
    row("urls not an array", 200, R"({"urls":"https://a/1"})", {});
    row("an entry not a string", 200, R"({"urls":["https://a/1",2]})", {});
    row("array", 200, R"(["https://a/1"])", {});
    // A whole, valid answer, only too large: the bound is not just a stream guard.
    // With the product's own pauses and bounds.
    row("404, the product's timing", 404, "<title>Not here</title>", {});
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
    const QString link = u"https://example.com/watch?v=1&t=\"2\""_s;
    // A stall always ends in the attempt's timeout: no need to wait long for it.
    ResolverTiming timing = kQuick;
    if (kind == Kind::Stall)
        timing.attemptTimeout = std::chrono::milliseconds(300);
    const bool product = status == 404;
    auto loader = product ? buildResolverRequest(server.url(u"/api/resolve"_s), link)
                          : buildResolverRequest(server.url(u"/api/resolve"_s), link, timing);
    QCOMPARE(loader->request().transferTimeout(),
             int(product ? 20000 : timing.attemptTimeout.count()));
    QElapsedTimer clock;
    clock.start();
    QSignalSpy loaded(loader.get(), &UrlLoader::loaded);
    QSignalSpy failed(loader.get(), &UrlLoader::failed);
    loader->load();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size() + failed.size(), 1, 20000);
    QCOMPARE(loaded.value(0).value(0).toStringList(), urls);
    QCOMPARE(loaded.size(), succeeds ? 1 : 0);
    QCOMPARE(loader->attempts(), succeeds ? 1 : 4);
    // Three pauses of a second between the four attempts.
    QVERIFY(!product || clock.elapsed() >= 3000);
    // Qt's client sends a request once more by itself when the connection closes unanswered.
    const auto requests = server.requests();
    if (kind == Kind::Close)
        QCOMPARE_GE(requests.size(), 4);
    else
        QCOMPARE(requests.size(), succeeds ? 1 : 4);
    QCOMPARE(requests.first().method + ' ' + requests.first().target, "POST /api/resolve");
    QCOMPARE(requests.first().body, loader->body());
    QCOMPARE(loader->body(),
             QJsonDocument(QJsonObject{{"url", link}}).toJson(QJsonDocument::Compact));
    // Each attempt stopped reading soon after its bound.
    QCOMPARE_LT(server.endlessBytesSent(), 4 * 64 * 1024 * 1024);
}

void TestOpening::pageTitles_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("title");
    const auto row = [](const char *tag, int status, const char *body, const char *title) {
        QTest::newRow(tag) << Kind::Reply << status << QByteArray(body) << QString::fromUtf8(title);
    };
    row("one line", 200, "<head><title>My clip</title></head>", "My clip");
    row("two lines", 200, "<title>My\nclip</title>", "typed");
    row("the last wins", 200, "<title>A</title>\n<p>\n<title>B</title>", "B");
    row("unchanged", 200, "<title> A &amp; B </title>", " A &amp; B ");
    row("UTF-8", 200, "<title>Über 🎬</title>", "Über 🎬");
    row("403", 403, "<title>Members only</title>", "Members only");
    row("not UTF-8", 200, "<title>caf\xe9</title>", "typed");
    for (const Kind kind : {Kind::Stall, Kind::Close, Kind::Endless})
        QTest::addRow("failure %d", int(kind)) << kind << 0 << QByteArray() << "typed";
}

void TestOpening::pageTitles()
{
    QFETCH(Kind, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, title);
    TestHttpServer server;
    server.answer({.kind = kind, .status = status, .body = body, .contentType = "text/html"});
    QVERIFY(server.start());
    const auto record = std::make_shared<VideoMetadata>(QUuid::createUuid(), nullptr);
    record->setTitle(u"typed"_s);
    bool failed = false;
    QSignalSpy finished(&sharedNetworkSession(), &QNetworkAccessManager::finished);
    fetchPageTitle(
        server.url(u"/watch?v=1"_s), record, this, [&] { failed = true; },
        std::chrono::milliseconds(500));
    QVERIFY(finished.wait(10000));
    QCOMPARE(record->title(), title);
    QCOMPARE(failed, status != 200);
    const TestHttpServer::Request request = server.requests().value(0);
    QCOMPARE(request.method + ' ' + request.target, QByteArray("GET /watch?v=1"));
    QCOMPARE(request.headers.value("user-agent"),
             QByteArray("Mozilla/5.0 (X11; Linux i686; rv:109.0) Gecko/20100101 Firefox/121.0"));
    if (kind != Kind::Stall)
        return;
    // A caller that is gone is not called; the record that is gone is not touched.
    auto *gone = new QObject;
    bool called = false;
    fetchPageTitle(
        server.url({}), std::make_shared<VideoMetadata>(QUuid::createUuid(), nullptr), gone,
        [&] { called = true; }, std::chrono::milliseconds(300));
    delete gone;
    QVERIFY(finished.wait(5000));
    QVERIFY(!called);
}

void TestOpening::hlsPlaylists_data()
{
    QTest::addColumn<QByteArray>("text");
    // "live", "ends", "none" for no HLS playlist, or the variant a master playlist leads to.
    QTest::addColumn<QString>("reading");
    const auto row = [](const char *tag, const QByteArray &text, const char *reading) {
        QTest::newRow(tag) << text << QString::fromUtf8(reading);
    };
    const QByteArray media = "#EXTM3U\r\n#EXT-X-TARGETDURATION:2\r\n#EXTINF:2,\r\na.ts\r\n";
    row("sliding", media, "live");
    row("ended", media + "#EXT-X-ENDLIST", "ends");
    row("on demand", media + "#EXT-X-PLAYLIST-TYPE:VOD", "ends");
    row("files", "#EXTM3U\n#EXTINF:9,Clip\nclip.mp4", "none");
    row("garbage", QByteArrayLiteral("\0\xff<html>#EXTM3U\n#EXT-X-ENDLIST"), "none");
    const QByteArray master = "\xEF\xBB\xBF#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n";
    row("master", master + "low/v.m3u8?t=1\n#EXT-X-STREAM-INF:BANDWIDTH=2\nhi.m3u8",
        "https://u:p@h.example/x/low/v.m3u8?t=1");
    row("master, other host", master + "//cdn.example/v.m3u8", "https://cdn.example/v.m3u8");
    row("master, no variant", master + "ftp://h.example/v.m3u8", "none");
}

void TestOpening::hlsPlaylists()
{
    QFETCH(QByteArray, text);
    const auto read = HlsPlaylist::parse(text, QUrl(u"https://u:p@h.example/x/live.m3u8"_s));
    QTEST(!read              ? u"none"_s
          : read->isMaster() ? read->firstVariant().toString()
          : read->isLive()   ? u"live"_s
                             : u"ends"_s,
          "reading");
}

void TestOpening::dialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    // What the resolver answers for a page; no answer fails.
    QTest::addColumn<QByteArray>("answer");
    // Into a tile of the window, one that has gone meanwhile, or a new tile.
    QTest::addColumn<QString>("tile");
    // Empty where the dialog stays open with the failure.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("title");
    const auto row = [](const char *tag, const char *typed, const char *user, const char *pw,
                        const char *answer, const char *tile, const char *opened,
                        const char *title) {
        QTest::newRow(tag) << QString(typed) << QString(user) << QString::fromUtf8(pw)
                           << QByteArray(answer) << QString(tile) << QString(opened)
                           << QString(title);
    };
    const char *m3u8 = R"({"urls":["https://cdn.example/v/master.m3u8","x"]})";
    row("no scheme", " e.com/clip.mp4\n", "", "", "", "", "https://e.com/clip.mp4", "clip.mp4");
    row("user, empty password", "https://e.com:8/v.mp4?x=1", "u", "", "", "",
        "https://u:@e.com:8/v.mp4", "v.mp4");
    row("none: unchanged", "https://e.com:8/v.mp4?x=1#t", "", "", "", "",
        "https://e.com:8/v.mp4?x=1#t", "v.mp4");
    row("escaped", "https://e.com/a%20b.mp4", "me@home", "p:ss/w@rd", "", "",
        "https://me%40home:p:ss%2Fw%40rd@e.com/a%20b.mp4", "a b.mp4");
    row("both", "rtsp://cam:554/live", "admin", "pä ss", "", "",
        "rtsp://admin:p%C3%A4%20ss@cam:554/live", "live");
    row("into the tile", "https://e.com/b.mkv?k=1", "u", "p", "", "tile", "https://u:p@e.com/b.mkv",
        "b.mkv");
    row("into a gone tile", "https://e.com/a.mp4", "", "", "", "gone", "", "");
    // Pages: the link goes to the resolver as typed, without the credentials.
    row("page", "page", "ignored", "", m3u8, "", "https://cdn.example/v/master.m3u8", "Page title");
    row("page into the tile", "page", "", "", m3u8, "tile", "https://cdn.example/v/master.m3u8",
        "Page title");
    row("page into a gone tile", "page", "", "", m3u8, "gone", "", "");
    row("resolver fails", "page", "", "", "", "", "", "");
    row("empty list", "page", "", "", R"({"urls":[]})", "", "", "");
    row("first not a URL", "page", "", "", R"({"urls":["no url","https://a/b"]})", "", "", "");
    row("first a file", "page", "", "", R"({"urls":["file:///etc/hosts"]})", "", "", "");
}

void TestOpening::dialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QByteArray, answer);
    QFETCH(QString, tile);
    QFETCH(QString, opened);
    QFETCH(QString, title);
    // A resolver and its pages on one server: POSTs resolve, GETs are pages.
    TestHttpServer server;
    server.setScript([answer](const TestHttpServer::Request &request) {
        const bool post = request.method == "POST";
        return Answer{.status = post && answer.isEmpty() ? 404 : 200,
                      .body = post ? answer : "<title>Page title</title>",
                      .contentType = post ? "application/json" : "text/html"};
    });
    QVERIFY(server.start());
    const bool page = typed == u"page";
    if (page)
        typed = server.url(u"/watch/1"_s).toString();
    if (page && tile.isEmpty()) {
        // The same page dropped on the window or passed by another instance.
        Window dropped;
        dropped.opener.setResolverUrl(server.url(u"/resolve"_s));
        QCOMPARE(dropped.opener.open(QUrl(typed)), Road::Resolver);
        QTRY_VERIFY(dropped.viewState.showFailedToOpenAlert() ||
                    !dropped.layoutState.videoMetas().isEmpty());
        QCOMPARE(dropped.viewState.showFailedToOpenAlert(), opened.isEmpty());
        if (!opened.isEmpty()) {
            QCOMPARE(dropped.engine.listPlayers.first()->options, kResolvedStreamOptions);
            QCOMPARE(dropped.openedUrl().toString(), opened);
            QVERIFY(dropped.layoutState.videoMetas().first()->isStreamingUrl());
            QTRY_COMPARE(dropped.layoutState.videoMetas().first()->title(), title);
        }
    }
    Window window;
    window.dialog.setUrl(server.url(u"/resolve"_s));
    std::shared_ptr<VideoMetadata> record;
    if (tile == u"tile") {
        record =
            openedRecord(window.engine, QUrl(u"file:///a.mp4"_s), kLocalFileOptions, u"a.mp4"_s);
        window.layoutState.appendVideoMeta(record);
    }
    window.viewState.setOpenToPlayer(tile.isEmpty() ? QUuid()
                                     : record       ? record->id()
                                                    : QUuid::createUuid());
    window.dialog.setVideoUrl(typed);
    window.dialog.setUsername(username);
    window.dialog.setPassword(password);
    window.dialog.openEnteredUrl();
    QCOMPARE(window.dialog.loadingUrl(), page);
    if (opened.isEmpty()) {
        QTRY_COMPARE(window.dialog.errorMessage(), kOpenFailure);
        QVERIFY(!window.dialog.loadingUrl() && window.dialog.loadingText().isEmpty());
        QVERIFY(window.viewState.openUrlVisible());
        QCOMPARE(window.dialog.videoUrl(), typed);
        QVERIFY(window.engine.listPlayers.size() == (record ? 1 : 0));
        // The next attempt opens a new tile instead of aiming at the gone one again.
        QVERIFY(window.viewState.openToPlayer().isNull());
        return;
    }
    // Cleared once the step posted to the main queue has run.
    QTRY_VERIFY(window.viewState.openToPlayer().isNull());
    QTRY_COMPARE(window.layoutState.videoMetas().size(), 1);
    QCOMPARE(window.engine.listPlayers.size(), record ? 2 : 1);
    QVERIFY(window.dialogReset());
    if (page)
        QCOMPARE(server.requests().first().body, "{\"url\":\"" + typed.toUtf8() + "\"}");
    // Into a tile: the record that plays in the old one's place.
    const auto opener = record ? record->replacement()->shared_from_this()
                               : window.layoutState.videoMetas().first();
    QCOMPARE(opener->isStreamingUrl(), page);
    QCOMPARE(window.engine.listPlayers.last()->options,
             page ? kResolvedStreamOptions : kDirectLinkOptions);
    QCOMPARE(window.engine.listPlayers.last()->repeatMode, 0);
    QCOMPARE(window.openedUrl(record ? 1 : 0).toString(QUrl::FullyEncoded), opened);
    QTRY_COMPARE(opener->title(), title);
    if (record)
        return;

    // A later "Open URL" from the toolbar must add a tile, not replace this one.
    window.viewState.setOpenUrlVisible(true);
    window.viewState.setOpenToPlayer(opener->id());
    window.dialog.setVideoUrl(typed);
    window.dialog.cancel();
    QVERIFY(window.viewState.openToPlayer().isNull());
    QVERIFY(window.dialogReset());
    QCOMPARE(window.engine.listPlayers.size(), 1);
}

void TestOpening::keyring_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::newRow("sentinel") << "sam" << kSentinelPassword;
    QTest::newRow("quotes, blanks, non-ASCII") << "d a\"v'e"
                                               << "  pässwörd €😀 \t\"'\\ ";
    QTest::newRow("empty user name") << QString() << "only-a-password";
    QTest::newRow("empty password") << "carol" << QString();
}

// Stored through the dialog, found for its host only, given to a link dropped on the window,
// replaced by the next store, and in the forms that answer later.
void TestOpening::keyring()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    const QString host = uniqueHost(u"stored"_s);
    Window window;
    window.dialog.setVideoUrl(u"https://%1/cam.mp4"_s.arg(host));
    window.dialog.setUsername(username);
    window.dialog.setPassword(password);
    window.dialog.setSaveCredentials(true);
    window.dialog.openEnteredUrl();
    QTRY_VERIFY(getCredentials(host));
    QVERIFY(!window.dialog.failedToSaveCredentials());
    std::optional<Credentials> found = getCredentials(host);
    QCOMPARE(found->server + ' ' + found->username + ':' + found->password,
             host + ' ' + username + ':' + password);
    QVERIFY(!getCredentials(uniqueHost(u"other"_s)));
    QCOMPARE(window.opener.open(QUrl(u"https://%1:8443/v.mp4?x=1"_s.arg(host))), Road::Direct);
    QTRY_COMPARE(window.layoutState.videoMetas().size(), 2);
    const QUrl opened = window.openedUrl(1);
    QCOMPARE(opened.userName() + ':' + opened.password(), username + ':' + password);
    QCOMPARE(opened.toString(QUrl::RemoveUserInfo), u"https://%1:8443/v.mp4"_s.arg(host));

    bool stored = false;
    storeCredentialsLater({.server = host, .username = username, .password = u"new"_s}, this,
                          [&](std::optional<KeychainError> error) { stored = !error; });
    QVERIFY(!stored);
    QTRY_VERIFY(stored);
    bool answered = false;
    getCredentialsLater(host, this, [&](std::optional<Credentials> c) {
        found = std::move(c);
        answered = true;
    });
    QVERIFY(!answered);
    QTRY_VERIFY(answered);
    QCOMPARE(found.value_or(Credentials{}).password, u"new"_s);
    // A caller that has gone away is not called.
    auto *gone = new QObject;
    getCredentialsLater(host, gone, [&](std::optional<Credentials>) { answered = false; });
    delete gone;
    bool control = false;
    getCredentialsLater(host, this, [&](std::optional<Credentials>) { control = true; });
    QTRY_VERIFY(control);
    QVERIFY(answered);

    // Items the store cannot read answer none: a password not UTF-8, and another program's
    // item with the schema and the host but no user.
    const QString odd = uniqueHost(u"odd"_s);
    int status = 1;
    if (username.isEmpty())
        status = QProcess::execute(u"sh"_s,
                                   {"-c", "printf pw | secret-tool store --label=other xdg:schema "
                                          "org.gnome.keyring.NetworkPassword server " +
                                              odd});
    else
        SecretStore::store(odd, username, "\xff\xfe\xfd", this, [&](int s) { status = s; });
    QTRY_COMPARE(status, SecretStore::kSuccess);
    QTest::ignoreMessage(QtWarningMsg, "Found credentials but failed to read as map");
    QVERIFY(!getCredentials(odd));
}

QTEST_MAIN(TestOpening)
#include "tst_opening.moc"
