// The open-by-link dialog's logic: links and their roads, credentials, the resolver road
// against a resolver on 127.0.0.1, opening into a tile. Credentials go to the test
// session's keyring.

#include "logcapture.h"
#include "scriptedhttpserver.h"
#include "sentinel.h"

#include "credentialstore.h"
#include "fakeengine.h"
#include "layoutstate.h"
#include "openedrecord.h"
#include "videometadata.h"
#include "videoopenercontroller.h"
#include "viewstate.h"

#include <QSignalSpy>
#include <QTest>

using namespace marquetrix;

namespace {

const QString kOpenFailure =
    QStringLiteral("Failed to open video. Please check the URL and try again.");

QString uniqueHost(const QString &name)
{
    return QStringLiteral("%1-%2.example")
        .arg(name, QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// The window around the dialog: its two state objects and a fake engine.
struct Window
{
    Window()
    {
        dialog.setViewState(&viewState);
        dialog.setLayoutState(&layoutState);
        dialog.setEngine(&engine);
        viewState.setOpenURLVisible(true);
        dialog.setResolverTiming({.attemptTimeout = std::chrono::milliseconds(1000),
                                  .retryDelay = std::chrono::milliseconds(20),
                                  .maxRetryCount = 3,
                                  .maxBodyBytes = 8 * 1024 * 1024});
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

    FakeMediaEngine engine;
    ViewState viewState;
    LayoutState layoutState;
    VideoOpenerController dialog;
};

// A resolver and the pages it resolves on one server: POSTs are resolver requests, GETs
// are page loads.
void serveResolverAndPage(ScriptedHttpServer &server, const QByteArray &answer,
                          const QByteArray &page = "<title>Page title</title>")
{
    server.respond([answer, page](const ScriptedHttpServer::Request &request) {
        ScriptedHttpServer::Response response;
        response.body = request.method == "POST" ? answer : page;
        response.contentType = request.method == "POST" ? "application/json" : "text/html";
        return response;
    });
}

} // namespace

class TestVideoOpener : public QObject
{
    Q_OBJECT

private slots:
    void directLinksOpenAsNewTiles_data();
    void directLinksOpenAsNewTiles();
    void invalidLinksAreRefused();
    void credentialsGoIntoTheUrl_data();
    void credentialsGoIntoTheUrl();
    void tickedCredentialsAreStored();
    void pageLinksGoThroughTheResolver();
    void loadingTextsRotate();
    void resolverFailureReturnsToEditing();
    void unusableAnswersReturnToEditing_data();
    void unusableAnswersReturnToEditing();
    void directLinkReplacesTheTile();
    void resolvedStreamReplacesTheTile();
    void goneTileReturnsToEditing_data();
    void goneTileReturnsToEditing();
    void cancelClearsTheTile();
};

void TestVideoOpener::directLinksOpenAsNewTiles_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("prefixLogged");
    QTest::newRow("no scheme") << "example.com/clip.mp4"
                               << "https://example.com/clip.mp4"
                               << "clip.mp4" << true;
    QTest::newRow("blanks and a line break") << " example.com/clip.mp4\n"
                                             << "https://example.com/clip.mp4"
                                             << "clip.mp4" << true;
    QTest::newRow("https") << "https://example.com/clip.mp4"
                           << "https://example.com/clip.mp4"
                           << "clip.mp4" << false;
    QTest::newRow("rtsp without extension") << "rtsp://camera/live"
                                            << "rtsp://camera/live"
                                            << "live" << false;
    QTest::newRow("playlist with a query") << "https://example.com/index.m3u8?token=1"
                                           << "https://example.com/index.m3u8?token=1"
                                           << "index.m3u8" << false;
}

void TestVideoOpener::directLinksOpenAsNewTiles()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QFETCH(QString, title);
    QFETCH(bool, prefixLogged);

    Window window;
    LogCapture log("marquetrix.videoOpener");
    window.dialog.setVideoUrl(typed);
    window.dialog.openEnteredURL();

    QCOMPARE(window.layoutState.videoMetas().size(), 1);
    const auto &record = window.layoutState.videoMetas().first();
    QCOMPARE(record->title(), title);
    QVERIFY(!record->isStreamingURL());
    QCOMPARE(window.engine.listPlayers.size(), 1);
    QCOMPARE(window.engine.listPlayers.first()->options, kDirectLinkOptions);
    QCOMPARE(window.engine.listPlayers.first()->repeatMode, 0);
    QCOMPARE(window.openedUrl().toString(), opened);
    QVERIFY(window.dialogReset());
    QVERIFY(window.viewState.openToPlayer().isNull());
    QCOMPARE(log.lines().filter(QStringLiteral("Missing prefix")).size(), prefixLogged ? 1 : 0);
    QVERIFY(log.contains(QStringLiteral("Opening URL ") + opened));
}

void TestVideoOpener::invalidLinksAreRefused()
{
    Window window;
    window.dialog.setVideoUrl(QStringLiteral("https://example.com"));
    window.dialog.setUsername(QStringLiteral("kept"));
    window.dialog.openEnteredURL();
    QCOMPARE(window.dialog.errorMessage(),
             QStringLiteral("URL is not valid. Please verify that it is correct and try again."));
    QCOMPARE(window.dialog.username(), QStringLiteral("kept"));
    QCOMPARE(window.dialog.videoUrl(), QStringLiteral("https://example.com"));
    QVERIFY(window.viewState.openURLVisible());
    QVERIFY(window.layoutState.videoMetas().isEmpty());
    QVERIFY(window.engine.listPlayers.isEmpty());
}

void TestVideoOpener::credentialsGoIntoTheUrl_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("opened");
    QTest::newRow("user, empty password") << "https://example.com:8443/v.mp4?x=1"
                                          << "u"
                                          << ""
                                          << "https://u:@example.com:8443/v.mp4";
    QTest::newRow("none: as typed") << "https://example.com:8443/v.mp4?x=1"
                                    << ""
                                    << ""
                                    << "https://example.com:8443/v.mp4?x=1";
    QTest::newRow("both") << "rtsp://cam:554/live"
                          << "admin"
                          << "pä ss"
                          << "rtsp://admin:p%C3%A4%20ss@cam:554/live";
}

void TestVideoOpener::credentialsGoIntoTheUrl()
{
    QFETCH(QString, typed);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, opened);
    Window window;
    window.dialog.setVideoUrl(typed);
    window.dialog.setUsername(username);
    window.dialog.setPassword(password);
    window.dialog.openEnteredURL();
    QCOMPARE(window.engine.listPlayers.size(), 1);
    QCOMPARE(window.openedUrl().toString(QUrl::FullyEncoded), opened);
    // The title never shows the credentials.
    QCOMPARE(window.layoutState.videoMetas().first()->title(), QUrl(typed).fileName());
}

void TestVideoOpener::tickedCredentialsAreStored()
{
    const QString host = uniqueHost(QStringLiteral("stored"));
    Window window;
    LogCapture log("marquetrix.videoOpener");
    window.dialog.setVideoUrl(QStringLiteral("https://%1/cam.mp4").arg(host));
    window.dialog.setUsername(QStringLiteral("alice"));
    window.dialog.setPassword(kSentinelPassword);
    window.dialog.setSaveCredentials(true);
    window.dialog.openEnteredURL();
    QCOMPARE(window.layoutState.videoMetas().size(), 1);
    // Stored once with the typed fields and once more from the URL: the same item.
    QTRY_COMPARE(log.lines().count(QStringLiteral("credentials saved")), 2);
    QVERIFY(!window.dialog.failedToSaveCredentials());
    const std::optional<Credentials> found = getCredentials(host);
    QVERIFY(found);
    QCOMPARE(found->username, QStringLiteral("alice"));
    QCOMPARE(found->password, kSentinelPassword);
}

void TestVideoOpener::pageLinksGoThroughTheResolver()
{
    ScriptedHttpServer server;
    QVERIFY(server.start());
    serveResolverAndPage(server, R"({"urls":["https://cdn.example/v/master.m3u8","x"]})",
                         "<html><title>Cat video</title></html>");
    Window window;
    window.dialog.setUrl(server.url(QStringLiteral("/resolve")));
    LogCapture log("marquetrix.videoOpener");
    const QString page = server.url(QStringLiteral("/watch/1")).toString();
    window.dialog.setVideoUrl(page);
    window.dialog.setUsername(QStringLiteral("ignored"));
    window.dialog.openEnteredURL();
    QVERIFY(window.dialog.loadingURL());
    QVERIFY(window.dialog.errorMessage().isEmpty());
    QVERIFY(window.layoutState.videoMetas().isEmpty());

    QTRY_COMPARE(window.layoutState.videoMetas().size(), 1);
    const auto record = window.layoutState.videoMetas().first();
    QVERIFY(record->isStreamingURL());
    QCOMPARE(window.engine.listPlayers.first()->options, kResolvedStreamOptions);
    QCOMPARE(window.engine.listPlayers.first()->repeatMode, 0);
    QCOMPARE(window.openedUrl(), QUrl(QStringLiteral("https://cdn.example/v/master.m3u8")));
    QVERIFY(window.dialogReset());
    QTRY_COMPARE(record->title(), QStringLiteral("Cat video"));
    QVERIFY(log.contains(
        QStringLiteral("Got video urls [\"https://cdn.example/v/master.m3u8\", \"x\"]")));

    // The link went to the resolver as typed, without the credentials.
    QCOMPARE(server.requests().first().method, QByteArray("POST"));
    QCOMPARE(server.requests().first().target, QByteArray("/resolve"));
    QCOMPARE(server.requests().first().body, "{\"url\":\"" + page.toUtf8() + "\"}");
}

void TestVideoOpener::loadingTextsRotate()
{
    ScriptedHttpServer server;
    QVERIFY(server.start());
    server.respond({.kind = ScriptedHttpServer::Response::Kind::Stall, .body = {}});
    Window window;
    window.dialog.setUrl(server.url());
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
        QVERIFY(VideoOpenerController::texts().contains(window.dialog.loadingText()));
        seen.insert(window.dialog.loadingText());
    }
    QCOMPARE(seen.size(), VideoOpenerController::texts().size());

    // Loading ends (every attempt timed out): the next tick empties the text.
    QTRY_VERIFY_WITH_TIMEOUT(!window.dialog.loadingURL(), 10000);
    QCOMPARE(window.dialog.errorMessage(), kOpenFailure);
    window.dialog.rotateLoadingText();
    QVERIFY(window.dialog.loadingText().isEmpty());
}

void TestVideoOpener::resolverFailureReturnsToEditing()
{
    ScriptedHttpServer server;
    QVERIFY(server.start());
    server.respond({.status = 404, .body = "<html>no</html>", .contentType = "text/html"});
    Window window;
    window.dialog.setUrl(server.url());
    window.dialog.setVideoUrl(QStringLiteral("https://example.com/page"));
    window.dialog.openEnteredURL();
    QVERIFY(window.dialog.loadingURL());
    QTRY_VERIFY(!window.dialog.loadingURL());
    QCOMPARE(server.requests().size(), 4);
    QCOMPARE(window.dialog.errorMessage(), kOpenFailure);
    QVERIFY(window.dialog.loadingText().isEmpty());
    QVERIFY(window.viewState.openURLVisible());
    QCOMPARE(window.dialog.videoUrl(), QStringLiteral("https://example.com/page"));
    QVERIFY(window.layoutState.videoMetas().isEmpty());
}

void TestVideoOpener::unusableAnswersReturnToEditing_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty list") << QByteArray(R"({"urls":[]})");
    QTest::newRow("first entry not a URL") << QByteArray(R"({"urls":["no url","https://a/b"]})");
    QTest::newRow("first entry a local file") << QByteArray(R"({"urls":["file:///etc/hosts"]})");
}

void TestVideoOpener::unusableAnswersReturnToEditing()
{
    QFETCH(QByteArray, answer);
    ScriptedHttpServer server;
    QVERIFY(server.start());
    serveResolverAndPage(server, answer);
    Window window;
    window.dialog.setUrl(server.url());
    window.dialog.setVideoUrl(QStringLiteral("https://example.com/page"));
    window.dialog.openEnteredURL();
    QTRY_VERIFY(!window.dialog.loadingURL());
    QCOMPARE(window.dialog.errorMessage(), kOpenFailure);
    QVERIFY(window.dialog.loadingText().isEmpty());
    QVERIFY(window.viewState.openURLVisible());
    QVERIFY(window.engine.listPlayers.isEmpty());
}

void TestVideoOpener::directLinkReplacesTheTile()
{
    Window window;
    const auto tile = openedRecord(window.engine, QUrl(QStringLiteral("file:///a.mp4")),
                                   kLocalFileOptions, QStringLiteral("a.mp4"));
    window.layoutState.appendVideoMeta(tile);
    window.viewState.setOpenToPlayer(tile->id());
    window.dialog.setVideoUrl(QStringLiteral("https://example.com/b.mkv?k=1"));
    window.dialog.setUsername(QStringLiteral("u"));
    window.dialog.setPassword(QStringLiteral("p"));
    window.dialog.openEnteredURL();

    QCOMPARE(tile->newURL(), QUrl(QStringLiteral("https://u:p@example.com/b.mkv")));
    QCOMPARE(tile->title(), QStringLiteral("b.mkv"));
    QCOMPARE(window.layoutState.videoMetas().size(), 1);
    QCOMPARE(window.engine.listPlayers.size(), 1);
    // Cleared once the step posted to the main queue has run.
    QCOMPARE(window.viewState.openToPlayer(), tile->id());
    QTRY_VERIFY(window.viewState.openToPlayer().isNull());
    QVERIFY(window.dialogReset());
}

void TestVideoOpener::resolvedStreamReplacesTheTile()
{
    ScriptedHttpServer server;
    QVERIFY(server.start());
    serveResolverAndPage(server, R"({"urls":["https://cdn.example/live.m3u8"]})",
                         "<title>Live now</title>");
    Window window;
    window.dialog.setUrl(server.url(QStringLiteral("/r")));
    const auto tile = openedRecord(window.engine, QUrl(QStringLiteral("file:///a.mp4")),
                                   kLocalFileOptions, QStringLiteral("a.mp4"));
    window.layoutState.appendVideoMeta(tile);
    window.viewState.setOpenToPlayer(tile->id());
    window.dialog.setVideoUrl(server.url(QStringLiteral("/live")).toString());
    window.dialog.openEnteredURL();

    QTRY_VERIFY(window.viewState.openToPlayer().isNull());
    QCOMPARE(tile->newURL(), QUrl(QStringLiteral("https://cdn.example/live.m3u8")));
    QVERIFY(tile->isStreamingURL());
    QVERIFY(window.dialogReset());
    QCOMPARE(window.layoutState.videoMetas().size(), 1);
    QCOMPARE(window.engine.listPlayers.size(), 1);
    // The binding plays the new video under a new record just before the old one; the
    // page's title goes to that one.
    const auto next = VideoMetadata::replacement(*tile, window.engine.createListPlayer({}),
                                                 QStringLiteral("live.m3u8"));
    window.layoutState.insertVideoMeta(0, next);
    QTRY_COMPARE(next->title(), QStringLiteral("Live now"));
    QCOMPARE(tile->title(), QStringLiteral("a.mp4"));
}

void TestVideoOpener::goneTileReturnsToEditing_data()
{
    QTest::addColumn<bool>("resolved");
    QTest::newRow("direct link") << false;
    QTest::newRow("page link") << true;
}

void TestVideoOpener::goneTileReturnsToEditing()
{
    QFETCH(bool, resolved);
    ScriptedHttpServer server;
    QVERIFY(server.start());
    serveResolverAndPage(server, R"({"urls":["https://cdn.example/a.m3u8"]})");
    Window window;
    window.dialog.setUrl(server.url());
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
void TestVideoOpener::cancelClearsTheTile()
{
    Window window;
    window.viewState.setOpenToPlayer(QUuid::createUuid());
    window.dialog.setVideoUrl(QStringLiteral("https://example.com/a.mp4"));
    window.dialog.cancel();
    QVERIFY(!window.viewState.openURLVisible());
    QVERIFY(window.viewState.openToPlayer().isNull());
    QVERIFY(window.dialogReset());
    QVERIFY(window.engine.listPlayers.isEmpty());
}

QTEST_GUILESS_MAIN(TestVideoOpener)
#include "tst_videoopener.moc"
