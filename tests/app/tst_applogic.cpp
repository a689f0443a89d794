// What the window tests cannot reach or time: the layout model's rows and drops, the failure
// notice, the idle rules of full screen on a test clock, links with stored credentials, the
// commands without a window, the update feed (versions, malformed and stalled feeds) and the
// stored setting read leniently.

#include "appcast.h"
#include "appcommands.h"
#include "appsettings.h"
#include "contentcontroller.h"
#include "credentialstore.h"
#include "fakeengine.h"
#include "layoutviewmodel.h"
#include "media.h"
#include "testhttpserver.h"
#include "updatechecker.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace marquetrix;
using namespace marquetrix::test;

namespace {

std::shared_ptr<VideoMetadata> video(qint64 width, qint64 height)
{
    auto meta = std::make_shared<VideoMetadata>(QUuid::createUuid(), nullptr);
    meta->setWidth(width);
    meta->setHeight(height);
    return meta;
}

struct Layout
{
    explicit Layout(const QList<QSize> &sizes, QSizeF area = {1600, 900})
    {
        state.setViewWidth(float(area.width()));
        state.setViewHeight(float(area.height()));
        model.setLayoutState(&state);
        for (const QSize &size : sizes)
            state.appendVideoMeta(video(size.width(), size.height()));
        model.relayout();
    }
    int rowOf(const VideoMetadata &meta) const
    {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row).data(LayoutViewModel::VideoIdRole).toString() == meta.idText())
                return row;
        return -1;
    }
    QRectF rectOf(const VideoMetadata &meta) const
    {
        const QModelIndex index = model.index(rowOf(meta));
        return {index.data(LayoutViewModel::TileXRole).toReal(),
                index.data(LayoutViewModel::TileYRole).toReal(),
                index.data(LayoutViewModel::TileWidthRole).toReal(),
                index.data(LayoutViewModel::TileHeightRole).toReal()};
    }
    LayoutState state;
    LayoutViewModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

QUrl mediaUrl(const VideoMetadata &meta)
{
    auto *player = dynamic_cast<FakeMediaListPlayer *>(meta.mediaPlayer().get());
    return player && player->mediaList() ? player->mediaList()->mediaAtIndex(0)->url() : QUrl();
}

QStringList titles(const LayoutState &layout)
{
    QStringList result;
    for (const auto &meta : layout.videoMetas())
        result.append(meta->title());
    return result;
}

QByteArray feed(const QStringList &versions)
{
    QByteArray xml = R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel>)";
    for (const QString &version : versions)
        xml += QStringLiteral("<item><title>Marquetrix %1</title>"
                              "<enclosure url=\"https://e.org/m.tar.xz\" "
                              "sparkle:shortVersionString=\"%1\"/></item>")
                   .arg(version)
                   .toUtf8();
    return xml + "</channel></rss>";
}

} // namespace

class TestAppLogic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void placesVideos_data();
    void placesVideos();
    void rowsStayAcrossChanges();
    void drops_data();
    void drops();
    void openingInOrderAndFailures();
    void idleHidingInFullScreen();
    void commandsWithoutAWindow();
    void newestRelease_data();
    void newestRelease();
    void checkAgainstServedFeed_data();
    void checkAgainstServedFeed();
    void storedSetting_data();
    void storedSetting();
};

void TestAppLogic::placesVideos_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<QList<QSize>>("videos");
    QTest::addColumn<QList<QRectF>>("tiles");
    QTest::newRow("16:9 in 1600x1000: full width, centred")
        << QSizeF(1600, 1000) << QList<QSize>{{1920, 1080}} << QList<QRectF>{{0, 50, 1600, 900}};
    QTest::newRow("4:3 in 1600x900: full height, centred")
        << QSizeF(1600, 900) << QList<QSize>{{640, 480}} << QList<QRectF>{{200, 0, 1200, 900}};
    QTest::newRow("four 16:9: a 2x2 grid")
        << QSizeF(1600, 900) << QList<QSize>(4, {16, 9})
        << QList<QRectF>{
               {0, 0, 800, 450}, {0, 450, 800, 450}, {800, 0, 800, 450}, {800, 450, 800, 450}};
}

void TestAppLogic::placesVideos()
{
    QFETCH(QSizeF, area);
    QFETCH(QList<QSize>, videos);
    QFETCH(QList<QRectF>, tiles);
    Layout layout(videos, area);
    QCOMPARE(layout.model.rowCount(), videos.size());
    for (const auto &meta : layout.state.videoMetas()) {
        const QRectF got = layout.rectOf(*meta);
        // Within half a point (the layout computes in floats); order among equal tiles is free.
        QVERIFY2(std::any_of(tiles.begin(), tiles.end(),
                             [&](const QRectF &want) {
                                 return (got.topLeft() - want.topLeft()).manhattanLength() < 1 &&
                                        qAbs(got.width() - want.width()) < 0.5 &&
                                        qAbs(got.height() - want.height()) < 0.5;
                             }),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(got.x())
                                .arg(got.y())
                                .arg(got.width())
                                .arg(got.height())));
    }
}

// Tiles keep their rows (and so their players) while others come, go and change shape; each
// turn of the event loop lays out once, and only a change that matters searches again.
void TestAppLogic::rowsStayAcrossChanges()
{
    Layout layout({{16, 9}, {16, 9}});
    const auto a = layout.state.videoMetas().at(0);
    const auto b = layout.state.videoMetas().at(1);
    QSignalSpy removed(&layout.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&layout.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&layout.model, &QAbstractItemModel::modelReset);
    int searches = layout.model.searchCount();

    const auto c = video(16, 9);
    layout.state.appendVideoMeta(c);
    layout.state.setViewWidth(1500);
    QCOMPARE(layout.model.rowCount(), 2);
    QTRY_COMPARE(layout.model.rowCount(), 3);
    QCOMPARE(layout.model.searchCount(), ++searches);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(layout.rowOf(*c), 2);

    // Changes that leave the layout as it is are answered by the cache.
    layout.state.setIsFullscreen(false);
    layout.state.setShowSwapAlert(false);
    layout.state.setViewWidth(1500);
    QTest::qWait(0);
    QCOMPARE(layout.model.searchCount(), searches);

    layout.state.removeVideoMeta(b->id());
    QTRY_COMPARE(layout.model.rowCount(), 2);
    QCOMPARE(layout.rowOf(*a), 0);
    QCOMPARE(layout.rowOf(*c), 1);
    // c reports a portrait picture, then a is cropped to portrait: new shapes, same rows.
    c->setWidth(720);
    c->setHeight(1280);
    layout.state.setCounter(1);
    QTRY_VERIFY(qAbs(layout.rectOf(*c).width() / layout.rectOf(*c).height() - 0.5625) < 0.01);
    a->setOverriddenAR(0.5625f);
    layout.state.setCounter(2);
    QTRY_VERIFY(qAbs(layout.rectOf(*a).width() / layout.rectOf(*a).height() - 0.5625) < 0.01);
    searches = layout.model.searchCount();
    layout.model.setLayoutAlgorithm(2);
    QTRY_COMPARE(layout.model.searchCount(), searches + 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(reset.count(), 0);

    // Closed videos get no tile; with none open there is no layout, and the error is set once.
    a->setIsClosed(true);
    layout.state.setCounter(3);
    QTRY_COMPARE(layout.model.rowCount(), 1);
    QVERIFY(!layout.model.layoutFailed());
    c->setIsClosed(true);
    QSignalSpy errors(&layout.state, &LayoutState::layoutErrorChanged);
    layout.state.setCounter(4);
    QTRY_VERIFY(layout.model.layoutFailed());
    QCOMPARE(layout.state.layoutError(), QStringLiteral("Failed to find layout"));
    layout.state.setCounter(5);
    QTest::qWait(0);
    QCOMPARE(errors.count(), 1);
    layout.state.appendVideoMeta(video(16, 9));
    QTRY_COMPARE(layout.model.rowCount(), 1);
    QVERIFY(!layout.model.layoutFailed());
}

void TestAppLogic::drops_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("swapAlert");
    QTest::newRow("equal ratios swap") << "wide on wide" << true << false;
    QTest::newRow("different ratios") << "wide on square" << false << true;
    QTest::newRow("on itself") << "self" << false << false;
    QTest::newRow("two items") << "two" << false << false;
    QTest::newRow("foreign text") << "foreign" << false << false;
    QTest::newRow("id of another list") << "unknown id" << false << false;
    QTest::newRow("nothing") << "none" << false << false;
}

void TestAppLogic::drops()
{
    QFETCH(QString, what);
    QFETCH(bool, accepted);
    QFETCH(bool, swapAlert);
    // A crop does not make two videos swappable: only picture sizes count.
    Layout layout({{1920, 1080}, {1000, 1000}, {1280, 720}});
    const auto order = layout.state.videoMetas();
    const auto &wide = order[0], &square = order[1], &wide2 = order[2];
    square->setOverriddenAR(16.0f / 9.0f);
    layout.model.relayout();
    const QRectF wideRect = layout.rectOf(*wide);
    const QHash<QString, QStringList> items{
        {"wide on wide", {wide2->idText()}},
        {"wide on square", {wide->idText()}},
        {"self", {wide->idText()}},
        {"two", {wide2->idText(), wide2->idText()}},
        {"foreign", {"file:///tmp/clip.mp4"}},
        {"unknown id", {QUuid::createUuid().toString(QUuid::WithoutBraces)}}};
    const QString target = what == u"wide on square" ? square->idText() : wide->idText();
    if (items.value(what).size() == 1)
        QTest::ignoreMessage(QtInfoMsg, "Received leaf drop of type String");
    QCOMPARE(layout.model.handleLeafDrop(items.value(what), target), accepted);
    QCOMPARE(layout.state.showSwapAlert(), swapAlert);
    if (!accepted) {
        QCOMPARE(layout.state.videoMetas(), order);
        return;
    }
    QCOMPARE(layout.state.videoMetas().first(), wide2);
    QTRY_VERIFY(layout.model.isMainFocused());
    QTRY_COMPARE(layout.rectOf(*wide2), wideRect);
}

void TestAppLogic::openingInOrderAndFailures()
{
    const bool keyring = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    if (keyring)
        storeCredentials(
            {QStringLiteral("media.test"), QStringLiteral("viewer"), QStringLiteral("s3cret")});
    QTemporaryDir dir;
    const auto file = [&](const QString &name) {
        QFile out(dir.filePath(name));
        return out.open(QIODevice::WriteOnly) ? out.fileName() : QString();
    };
    FakeMediaEngine engine;
    ContentController content;
    content.setEngine(&engine);
    // Tiles come in the order the items finish loading: files at once, a link after its host's
    // credentials have been looked up.
    QVERIFY(content.handleDrop({QUrl::fromLocalFile(file("first.mkv")), QUrl(),
                                QUrl(QStringLiteral("http://media.test:9/live/a%201.m3u8?t=1#x")),
                                QUrl::fromLocalFile(file("second.mp4"))}));
    QTRY_COMPARE(content.layoutState()->videoMetas().size(), 3);
    QStringList opened = titles(*content.layoutState());
    QVERIFY(opened.indexOf(QStringLiteral("first.mkv")) <
            opened.indexOf(QStringLiteral("second.mp4")));
    QUrl link;
    for (const auto &meta : content.layoutState()->videoMetas())
        link = mediaUrl(*meta).scheme() == u"http" ? mediaUrl(*meta) : link;
    QCOMPARE(link.adjusted(QUrl::RemoveUserInfo),
             QUrl(QStringLiteral("http://media.test:9/live/a%201.m3u8")));
    if (keyring)
        QCOMPARE(link.userInfo(), QStringLiteral("viewer:s3cret"));

    // The command line keeps its order, links included; failures are named, without passwords.
    content.stopAll();
    for (const auto &player : engine.listPlayers)
        QVERIFY(player->calls.contains(QStringLiteral("stop")));
    content.openArguments({"rtsp://127.0.0.1:9/live", "sub/clip.mp4", "ftp://me:pw7Qz@nas/a.mp4",
                           file("-x.mp4").toLocal8Bit(), dir.path().toLocal8Bit()});
    QTRY_COMPARE(titles(*content.layoutState()), QStringList({"live", "-x.mp4"}));
    QTRY_VERIFY(content.viewState()->showFailedToOpenAlert());
    content.layoutState()->videoMetas().at(1)->setError(true);
    QCOMPARE(content.failureNotice(),
             QStringList({"File not found: sub/clip.mp4",
                          "Cannot open ftp://me@nas/a.mp4: links of this kind are not supported",
                          "Cannot open " + dir.path() + ": it is a folder", "Cannot play -x.mp4"})
                 .join(u'\n'));
    content.viewState()->setShowFailedToOpenAlert(false);
    QCOMPARE(content.failureNotice(), QStringLiteral("Failed to open video"));
}

void TestAppLogic::idleHidingInFullScreen()
{
    ContentController content;
    content.idleTimer().stop();
    QDateTime now = QDateTime::currentDateTime();
    content.setClock([&now] { return now; });
    ViewState *view = content.viewState();
    QPointF pointer(10, 10);
    // Each step: milliseconds later, what happens, whether the controls are hidden then.
    const struct
    {
        int later;
        const char *event;
        bool hidden;
    } steps[] = {{10000, "tick", false}, // outside full screen idleness changes nothing
                 {0, "enter", false},    {300, "tick", false},  {2100, "tick", false},
                 {200, "tick", true},    {300, "tick", true},   {0, "move", false},
                 {300, "tick", false},   {2100, "move", false}, {2100, "move", false},
                 {1000, "move", false},  {1000, "tick", false}, {1000, "tick", true},
                 {0, "same", true},      {0, "leave", false}};
    for (const auto &step : steps) {
        now = now.addMSecs(step.later);
        const QByteArray event(step.event);
        if (event == "enter") {
            content.toggleFullScreen();
            content.setFullscreen(true);
        } else if (event == "move") {
            content.pointerMoved(pointer += QPointF(1, 0));
        } else if (event == "same") {
            content.pointerMoved(pointer);
        } else if (event == "leave") {
            content.setFullscreen(false);
        }
        content.tick();
        QCOMPARE(view->hideControls(), step.hidden);
        QCOMPARE(content.pointerHidden(), step.hidden);
    }
}

// Without a focused window (About is active) every command does nothing and says so.
void TestAppLogic::commandsWithoutAWindow()
{
    AppCommands commands;
    auto content = std::make_unique<ContentController>();
    commands.setFocused(content.get());
    content.reset();
    QCOMPARE(commands.focused(), nullptr);
    QVERIFY(!commands.playbackEnabled() && !commands.shuffleEnabled());
    QCOMPARE(commands.pauseAllTitle(), QStringLiteral("Pause all"));
    for (auto command :
         {&AppCommands::showOpenURL, &AppCommands::showLayoutSettings, &AppCommands::pauseAll,
          &AppCommands::repeatAll, &AppCommands::muteAll, &AppCommands::shuffle}) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not found")));
        (commands.*command)();
    }
}

void TestAppLogic::newestRelease_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("version");
    QTest::newRow("newest of several, any order")
        << feed({"0.9.0", "0.10.1", "0.10.0", "0.2"}) << "0.10.1";
    QTest::newRow("build number when nothing else")
        << feed({}).replace("<channel>",
                            "<channel><item><sparkle:version>7</sparkle:version></item>")
        << "7";
    QTest::newRow("no version") << feed({}).replace("<channel>", "<channel><item/>") << "";
    QTest::newRow("not rss") << QByteArray("<html><body>hello</body></html>") << "";
    QTest::newRow("broken xml") << QByteArray("<rss><channel><item>") << "";
    QTest::newRow("garbage version") << feed({"latest"}) << "";
}

void TestAppLogic::newestRelease()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, version);
    QString error;
    const auto release = marquetrix::newestRelease(xml, &error);
    QCOMPARE(release ? release->version : QString(), version);
    QCOMPARE(error.isEmpty(), !version.isEmpty());
    // Versions compare by number, missing parts as zero, both ways round.
    QVERIFY(compareVersions(QStringLiteral("1.10"), QStringLiteral("1.9")) > 0);
    QVERIFY(compareVersions(QStringLiteral("0.1.0"), QStringLiteral("0.2")) < 0);
    QCOMPARE(compareVersions(QStringLiteral("1.0"), QStringLiteral("1")), 0);
}

void TestAppLogic::checkAgainstServedFeed_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<UpdateChecker::Result>("result");
    QTest::addColumn<QString>("message");
    QTest::newRow("same") << feed({"0.2.0", "0.1.9"}) << UpdateChecker::Result::UpToDate
                          << "Marquetrix 0.2.0 is the newest version.";
    QTest::newRow("malformed") << QByteArray("<rss><channel><item><title>")
                               << UpdateChecker::Result::Failed
                               << "Could not check for updates: the update feed is not understood.";
    QTest::newRow("nothing listens") << QByteArray() << UpdateChecker::Result::Failed << "";
    QTest::newRow("server never answers")
        << QByteArray("stall") << UpdateChecker::Result::Failed << "";
}

void TestAppLogic::checkAgainstServedFeed()
{
    QFETCH(QByteArray, xml);
    QFETCH(UpdateChecker::Result, result);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("appcast.xml")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(xml);
    out.close();
    TestHttpServer http(dir.path());
    if (xml == "stall")
        http.setMode(TestHttpServer::Mode::Stall);
    QVERIFY(http.start());
    QTcpServer unused;
    QVERIFY(unused.listen(QHostAddress::LocalHost));
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/a.xml").arg(unused.serverPort()));
    unused.close();

    UpdateChecker checker;
    checker.setFeedUrl(xml.isEmpty() ? nowhere : http.url(QStringLiteral("appcast.xml")));
    checker.setCurrentVersion(QStringLiteral("0.2.0"));
    checker.setTimeout(500);
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    if (result == UpdateChecker::Result::Failed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Update")));
    checker.checkForUpdates();
    QVERIFY(!checker.canCheckForUpdates());
    // A second request while one runs starts nothing.
    checker.checkForUpdates();
    QVERIFY(finished.wait(10000));
    QVERIFY(!finished.wait(100));
    QVERIFY(checker.canCheckForUpdates());
    QCOMPARE(checker.result(), result);
    QVERIFY2(checker.message().startsWith(message.isEmpty() ? "Could not check" : message),
             qPrintable(checker.message()));
}

void TestAppLogic::storedSetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("nothing stored: Balanced") << QVariant() << 1;
    QTest::newRow("ScreenUsage") << QVariant(0) << 0;
    QTest::newRow("VideoSizes") << QVariant(2) << 2;
    QTest::newRow("out of range") << QVariant(7) << 1;
    QTest::newRow("negative") << QVariant(-1) << 1;
    QTest::newRow("not a number") << QVariant(QStringLiteral("wide")) << 1;
}

void TestAppLogic::storedSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(int, read);
    QSettings settings(QStringLiteral("Marquetrix"), QStringLiteral("Marquetrix"));
    settings.clear();
    if (stored.isValid())
        settings.setValue(QStringLiteral("layoutAlgorithm"), stored);
    AppSettings panel;
    QCOMPARE(panel.layoutAlgorithm(), read);
    // A change reaches every instance; nothing but the three objectives is written.
    AppSettings view;
    panel.setLayoutAlgorithm(read == 2 ? 0 : 2);
    QCOMPARE(view.layoutAlgorithm(), read == 2 ? 0 : 2);
    QCOMPARE(settings.value(QStringLiteral("layoutAlgorithm")).toInt(), read == 2 ? 0 : 2);
    panel.setLayoutAlgorithm(9);
    QCOMPARE(view.layoutAlgorithm(), 1);
}

QTEST_GUILESS_MAIN(TestAppLogic)
#include "tst_applogic.moc"
