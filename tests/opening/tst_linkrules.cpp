// The clean-up and tests every link goes through, and where resolver requests go.

#include "logcapture.h"
#include "sentinel.h"

#include "embeddedresolver.h"
#include "linkrules.h"
#include "resolverbaseurl.h"
#include "secretredaction.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace marquetrix;

class TestLinkRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void prefixing_data();
    void prefixing();
    void validity_data();
    void validity();
    void roads_data();
    void roads();
    void credentialsInTheUrl_data();
    void credentialsInTheUrl();
    void localFiles_data();
    void localFiles();
    void shownLinks_data();
    void shownLinks();
    void resolverAnswers_data();
    void resolverAnswers();
    void resolverAddress_data();
    void resolverAddress();
    void credentialsLeaveLogLines_data();
    void credentialsLeaveLogLines();
};

void TestLinkRules::prefixing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("logged");
    QTest::newRow("no scheme") << "example.com/clip.mp4"
                               << "https://example.com/clip.mp4" << true;
    QTest::newRow("blanks and a line break") << "  example.com/clip.mp4 \n"
                                             << "https://example.com/clip.mp4" << true;
    QTest::newRow("https kept") << "https://example.com/clip.mp4"
                                << "https://example.com/clip.mp4" << false;
    QTest::newRow("http kept") << "\thttp://example.com/x"
                               << "http://example.com/x" << false;
    QTest::newRow("rtsp kept") << "rtsp://camera/live"
                               << "rtsp://camera/live" << false;
    QTest::newRow("rtsps kept") << "rtsps://camera/live"
                                << "rtsps://camera/live" << false;
    QTest::newRow("upper-case scheme is prefixed") << "HTTPS://example.com/"
                                                   << "https://HTTPS://example.com/" << true;
    QTest::newRow("a password in the link is not logged")
        << "u:secret@example.com/clip.mp4"
        << "https://u:secret@example.com/clip.mp4" << true;
}

void TestLinkRules::prefixing()
{
    QFETCH(QString, typed);
    QFETCH(QString, link);
    QFETCH(bool, logged);
    LogCapture log("marquetrix.videoOpener");
    QCOMPARE(prefixedLink(typed), link);
    const QString shown =
        typed.contains(u"secret") ? QStringLiteral("example.com/clip.mp4") : typed.trimmed();
    const QString message =
        QStringLiteral("Missing prefix in URL %1. Adding 'https://' prefix.").arg(shown);
    QCOMPARE(log.lines(), logged ? QStringList{message} : QStringList());
}

void TestLinkRules::validity_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("valid");
    QTest::newRow("host without path") << "https://example.com" << false;
    QTest::newRow("root path") << "https://example.com/" << true;
    QTest::newRow("file path") << "https://example.com/clip.mp4" << true;
    QTest::newRow("rtsp") << "rtsp://camera/live" << true;
    QTest::newRow("rtsp without path") << "rtsp://camera" << false;
    QTest::newRow("rtsps") << "rtsps://camera:322/live" << true;
    QTest::newRow("file") << "file:///tmp/clip.mp4" << false;
    QTest::newRow("ftp") << "ftp://example.com/clip.mp4" << false;
    QTest::newRow("scheme in upper case") << "HTTP://example.com/clip.mp4" << false;
    QTest::newRow("no host") << "https:///clip.mp4" << false;
    QTest::newRow("blank in host") << "https://exa mple.com/clip.mp4" << false;
    QTest::newRow("query only") << "https://example.com?x=1" << false;
}

void TestLinkRules::validity()
{
    QFETCH(QString, link);
    QFETCH(bool, valid);
    QCOMPARE(isValidVideoURL(link), valid);
}

void TestLinkRules::roads_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("resolver");
    QTest::newRow("mp4") << "https://example.com/clip.mp4" << false;
    QTest::newRow("MP4 is not a known extension") << "https://example.com/a/video.MP4" << true;
    QTest::newRow("m3u8 with a query") << "https://example.com/index.m3u8?token=1" << false;
    QTest::newRow("extension only in the query") << "https://example.com/watch?f=a.mp4" << true;
    QTest::newRow("ts") << "http://example.com/seg/0001.ts" << false;
    QTest::newRow("page") << "https://example.com/" << true;
    QTest::newRow("rtsp without extension") << "rtsp://camera/live" << false;
    QTest::newRow("RTSP in upper case") << "RTSP://camera/live" << false;
    QTest::newRow("rtsps without extension") << "rtsps://camera/live" << false;
    QTest::newRow("encoded blank before the extension") << "https://e.com/my%20clip.mkv" << false;
}

void TestLinkRules::roads()
{
    QFETCH(QString, link);
    QFETCH(bool, resolver);
    QCOMPARE(needsResolver(link), resolver);
}

void TestLinkRules::credentialsInTheUrl_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("result");
    QTest::newRow("user, empty password, query dropped") << "https://example.com:8443/v.mp4?x=1"
                                                         << "u"
                                                         << ""
                                                         << "https://u:@example.com:8443/v.mp4";
    QTest::newRow("both empty: unchanged, query kept") << "https://example.com:8443/v.mp4?x=1#t"
                                                       << ""
                                                       << ""
                                                       << "https://example.com:8443/v.mp4?x=1#t";
    QTest::newRow("characters that need escaping")
        << "https://example.com/a%20b.mp4"
        << "me@home"
        << "p:ss/w@rd"
        << "https://me%40home:p:ss%2Fw%40rd@example.com/a%20b.mp4";
    QTest::newRow("rtsp with port") << "rtsp://cam:554/live"
                                    << "admin"
                                    << "1234"
                                    << "rtsp://admin:1234@cam:554/live";
}

void TestLinkRules::credentialsInTheUrl()
{
    QFETCH(QString, link);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, result);
    const std::optional<QUrl> url = urlWithCredentials(QUrl(link), username, password);
    QVERIFY(url);
    QCOMPARE(url->toString(QUrl::FullyEncoded), result);
    if (!username.isEmpty() || !password.isEmpty()) {
        QCOMPARE(url->userName(), username);
        QCOMPARE(url->password(), password);
    }
}

void TestLinkRules::localFiles_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("scheme");
    // The file URL of the path bytes, and the bytes back; empty columns for arguments that are
    // not local files.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("file URL") << "file:///tmp/a%20b.mp4"
                              << "file" << QByteArray("/tmp/a b.mp4") << "file:///tmp/a%20b.mp4";
    QTest::newRow("not UTF-8") << "file:///tmp/%FF%FE.mp4"
                               << "file" << QByteArray("/tmp/\xff\xfe.mp4")
                               << "file:///tmp/%FF%FE.mp4";
    QTest::newRow("blanks around the name")
        << "file:///tmp/%20clip.mp4%20"
        << "file" << QByteArray("/tmp/ clip.mp4 ") << "file:///tmp/%20clip.mp4%20";
    QTest::newRow("characters URLs reserve")
        << "file:///tmp/100%25%23%3F.mp4"
        << "file" << QByteArray("/tmp/100%#?.mp4") << "file:///tmp/100%25%23%3F.mp4";
    QTest::newRow("UTF-8") << "file:///tmp/%C3%A9t%C3%A9.mkv"
                           << "file" << QByteArray("/tmp/\xc3\xa9t\xc3\xa9.mkv")
                           << "file:///tmp/%C3%A9t%C3%A9.mkv";
    QTest::newRow("localhost") << "file://localhost/tmp/x.mp4"
                               << "file" << QByteArray("/tmp/x.mp4") << "file:///tmp/x.mp4";
    QTest::newRow("single slash") << "FILE:/tmp/x.mp4"
                                  << "file" << QByteArray("/tmp/x.mp4") << "file:///tmp/x.mp4";
    QTest::newRow("another host") << "file://nas/tmp/x.mp4"
                                  << "file" << QByteArray() << "";
    QTest::newRow("relative path") << "sub/clip.mp4"
                                   << "" << QByteArray() << "";
    QTest::newRow("host-like relative path") << "example.com/clip.mp4"
                                             << "" << QByteArray() << "";
    QTest::newRow("rtsps") << "rtsps://cam/live"
                           << "rtsps" << QByteArray() << "";
    QTest::newRow("scheme in upper case") << "HTTPS://e.com/a.mp4"
                                          << "https" << QByteArray() << "";
    QTest::newRow("unsupported scheme") << "ftp://e.com/a.mp4"
                                        << "ftp" << QByteArray() << "";
}

void TestLinkRules::localFiles()
{
    QFETCH(QString, argument);
    QFETCH(QString, scheme);
    QFETCH(QByteArray, path);
    QFETCH(QString, url);
    QCOMPARE(linkScheme(argument), scheme);
    QCOMPARE(isNetworkScheme(scheme), !scheme.isEmpty() && scheme != u"file" && scheme != u"ftp");
    QCOMPARE(localFilePath(QUrl(argument, QUrl::StrictMode)), path);
    if (path.isEmpty())
        return;
    const QUrl fileUrl = localFileUrl(path);
    QCOMPARE(fileUrl.toString(QUrl::FullyEncoded), url);
    QVERIFY(fileUrl.isLocalFile());
    QCOMPARE(localFilePath(fileUrl), path);
}

void TestLinkRules::shownLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("shown");
    QTest::newRow("password") << "https://u:" + kSentinelPassword + "@h.example/a.mp4"
                              << "https://u@h.example/a.mp4";
    QTest::newRow("password of a link that is not valid")
        << "https://u:" + kSentinelPassword + "@exa mple.com/a.mp4"
        << "https://exa mple.com/a.mp4";
    QTest::newRow("file") << "file:///tmp/a%20b.mp4"
                          << "/tmp/a b.mp4";
    QTest::newRow("rtsps") << "rtsps://admin:" + kSentinelPassword + "@cam:322/live"
                           << "rtsps://admin@cam:322/live";
}

void TestLinkRules::shownLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, shown);
    QCOMPARE(shownLink(link), shown);
}

void TestLinkRules::resolverAnswers_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QString>("media");
    QTest::newRow("first of two") << QStringList{"https://cdn/a.m3u8", "https://cdn/b.m3u8"}
                                  << "https://cdn/a.m3u8";
    QTest::newRow("rtsp") << QStringList{"rtsp://cam/live"} << "rtsp://cam/live";
    QTest::newRow("rtsps") << QStringList{"rtsps://cam/live"} << "rtsps://cam/live";
    QTest::newRow("empty list") << QStringList() << QString();
    QTest::newRow("first is not a URL") << QStringList{"not a url", "https://cdn/b"} << QString();
    QTest::newRow("first is a file") << QStringList{"file:///etc/passwd"} << QString();
    QTest::newRow("first is empty") << QStringList{""} << QString();
}

void TestLinkRules::resolverAnswers()
{
    QFETCH(QStringList, urls);
    QFETCH(QString, media);
    const std::optional<QUrl> url = playableMediaUrl(urls);
    QCOMPARE(url.has_value(), !media.isEmpty());
    if (url)
        QCOMPARE(url->toString(), media);
    QCOMPARE(listLiteral({"a", "b"}), QStringLiteral("[\"a\", \"b\"]"));
    QCOMPARE(listLiteral({}), QStringLiteral("[]"));
}

void TestLinkRules::resolverAddress_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("address");
    // An empty address stands for the service bundled with the app.
    QTest::newRow("bundled") << ""
                             << ""
                             << "";
    QTest::newRow("environment") << ""
                                 << "http://127.0.0.1:9/r"
                                 << "http://127.0.0.1:9/r";
    QTest::newRow("setting before environment") << "https://resolver.lan/"
                                                << "http://127.0.0.1:9/r"
                                                << "https://resolver.lan/";
    QTest::newRow("unusable setting passed over") << "resolver.lan"
                                                  << "http://127.0.0.1:9/r"
                                                  << "http://127.0.0.1:9/r";
    QTest::newRow("unusable environment passed over") << ""
                                                      << "ftp://x/"
                                                      << "";
}

void TestLinkRules::resolverAddress()
{
    QFETCH(QString, setting);
    QFETCH(QString, environment);
    QFETCH(QString, address);
    QSettings settings(QStringLiteral("Marquetrix"), QStringLiteral("Marquetrix"));
    if (setting.isEmpty())
        settings.remove(QStringLiteral("resolverUrl"));
    else
        settings.setValue(QStringLiteral("resolverUrl"), setting);
    settings.sync();
    if (environment.isEmpty())
        qunsetenv("MARQUETRIX_RESOLVER_URL");
    else
        qputenv("MARQUETRIX_RESOLVER_URL", environment.toUtf8());
    const auto bundled = EmbeddedResolver::sharedBaseUrl();
    QVERIFY(bundled);
    QCOMPARE(resolverBaseUrl().toString(), address.isEmpty() ? bundled->toString() : address);
    settings.remove(QStringLiteral("resolverUrl"));
    qunsetenv("MARQUETRIX_RESOLVER_URL");
}

void TestLinkRules::credentialsLeaveLogLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("logged");
    QTest::newRow("URL") << "`http://u:pw@127.0.0.1:80/a.mp4' gives access `http'"
                         << "`http://127.0.0.1:80/a.mp4' gives access `http'";
    QTest::newRow("location without scheme") << "location='u:pw@h:1/x' file='(null)'"
                                             << "location='h:1/x' file='(null)'";
    QTest::newRow("empty password") << "rtsp://admin:@cam/live"
                                    << "rtsp://cam/live";
    QTest::newRow("two URLs") << "from http://a:b@x/1 to http://c:d@y/2"
                              << "from http://x/1 to http://y/2";
    QTest::newRow("no credentials") << "creating access: http://h/x"
                                    << "creating access: http://h/x";
    QTest::newRow("an address, not a URL") << "mail me@example.com"
                                           << "mail me@example.com";
}

void TestLinkRules::credentialsLeaveLogLines()
{
    QFETCH(QString, line);
    QFETCH(QString, logged);
    QCOMPARE(withoutUrlCredentials(line), logged);
}

QTEST_GUILESS_MAIN(TestLinkRules)
#include "tst_linkrules.moc"
