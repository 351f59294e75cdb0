// The bucket backup form: the provider read from the server's settings, and the document
// written back.
#include <QtTest>

#include "app/api/api_json.h"
#include "app/state/backup_config_form.h"

using Provider = BackupConfigForm::Provider;
// Needed for the enum to be a column type in the data tables.
Q_DECLARE_METATYPE(BackupConfigForm::Provider)

class TestBackupConfigForm : public QObject {
  Q_OBJECT
 private slots:
  // A known provider name decides by itself. Without one the endpoint decides, and with neither
  // the form starts as S3.
  void theProviderIsReadOrInferred_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<Provider>("provider");
    QTest::newRow("empty, no provider") << QByteArray("{}") << Provider::s3;
    // The server's name for this provider is "backblaze"; the endpoint, which would point to
    // other, is not consulted.
    QTest::newRow("named backblaze") << QByteArray(R"({"provider":"backblaze","endpoint":"https:\/\/x.example"})")
                                     << Provider::b2;
    QTest::newRow("named other") << QByteArray(R"({"provider":"other"})") << Provider::other;
    QTest::newRow("named s3 wins over endpoint")
        << QByteArray(R"({"provider":"s3","endpoint":"https:\/\/minio.local"})") << Provider::s3;
    // The domain is matched without regard to case.
    QTest::newRow("B2 domain in upper case")
        << QByteArray(R"({"endpoint":"https:\/\/S3.US-WEST-002.BACKBLAZEB2.COM"})") << Provider::b2;
    QTest::newRow("amazon endpoint") << QByteArray(R"({"endpoint":"https:\/\/s3.eu-west-1.amazonaws.com"})")
                                     << Provider::s3;
    // "gcs" is not a name the form knows, so it is passed over and the endpoint decides, giving
    // other.
    QTest::newRow("any other endpoint") << QByteArray(R"({"provider":"gcs","endpoint":"https:\/\/minio.local"})")
                                        << Provider::other;
  }
  void theProviderIsReadOrInferred() {
    QFETCH(QByteArray, document);
    QFETCH(Provider, provider);
    QCOMPARE(BackupConfigForm::fromDocument(Json::parse(document.toStdString())).provider, provider);
  }

  void flagsAreTrueOnlyWhenBooleanTrue() {
    // The text "true" and the number 1 are both refused as flags. The number 7 as a bucket gives
    // an empty text and is not turned into "7".
    const auto f = BackupConfigForm::fromDocument(
        Json::parse(R"({"has_secret":"true","enabled":1,"force_path_style":true,"bucket":7})"));
    QVERIFY(!f.hasSecret);
    QVERIFY(!f.enabled);
    QVERIFY(f.forcePathStyle);
    QCOMPARE(f.bucket, QString());
  }

  // The document per provider: B2 empties endpoint and region, the secret is sent only
  // when typed (and then untrimmed), the rest trimmed, in the server's order.
  void theDocumentFollowsTheProvider_data() {
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QByteArray>("expected");
    // With no secret typed the key is missing from the document altogether, even though hasSecret
    // is set below. An empty text in its place would be a value sent.
    QTest::newRow("s3 keeps the stored secret")
        << Provider::s3 << QString()
        << QByteArray(R"({"provider":"s3","endpoint":"https:\/\/e","region":"us-east-1","bucket":"b","path":"p",)"
                      R"("access_key_id":"k","force_path_style":true})");
    // The endpoint and region typed below are sent as empty texts, not left out, and the spaces
    // around the secret survive.
    QTest::newRow("b2 with a secret")
        << Provider::b2 << QStringLiteral("  sec ")
        << QByteArray(R"({"provider":"backblaze","endpoint":"","region":"","bucket":"b","path":"p",)"
                      R"("access_key_id":"k","force_path_style":true,"secret_access_key":"  sec "})");
    QTest::newRow("other") << Provider::other << QStringLiteral("s")
                           << QByteArray(R"({"provider":"other","endpoint":"https:\/\/e","region":"us-east-1",)"
                                         R"("bucket":"b","path":"p","access_key_id":"k","force_path_style":true,)"
                                         R"("secret_access_key":"s"})");
  }
  void theDocumentFollowsTheProvider() {
    QFETCH(Provider, provider);
    QFETCH(QString, secret);
    QFETCH(QByteArray, expected);
    BackupConfigForm f;
    f.provider = provider;
    f.endpoint = QStringLiteral(" https://e ");
    f.region = QStringLiteral("us-east-1 ");
    f.bucket = QStringLiteral(" b");
    f.path = QStringLiteral("p");
    f.accessKeyId = QStringLiteral(" k ");
    f.forcePathStyle = true;
    f.hasSecret = true;
    f.secret = secret;
    // The expected text is parsed and dumped by the same library, so its escaped slashes and
    // spacing make no difference.
    QCOMPARE(QByteArray::fromStdString(f.toDocument().dump()), QByteArray::fromStdString(Json::parse(expected.toStdString()).dump()));
  }

  void choosingAProviderResetsWhatDoesNotApply() {
    BackupConfigForm f;
    f.provider = Provider::other;
    f.endpoint = QStringLiteral("https://minio.local");
    f.forcePathStyle = true;
    // Going to S3 clears both the endpoint and the path style, which were set for another server.
    f.selectProvider(Provider::s3);
    QCOMPARE(f.endpoint, QString());
    QVERIFY(!f.forcePathStyle);
    // Going back to other does not bring the old address back; the endpoint stays empty until it
    // is typed again.
    f.selectProvider(Provider::other);
    QCOMPARE(f.endpoint, QString());
    f.endpoint = QStringLiteral("x");
    f.forcePathStyle = true;
    // B2 clears only the path style. The endpoint may stay in the form, because the document
    // written for B2 empties it anyway.
    f.selectProvider(Provider::b2);
    QCOMPARE(f.endpoint, QStringLiteral("x"));
    QVERIFY(!f.forcePathStyle);
  }
};

QTEST_GUILESS_MAIN(TestBackupConfigForm)
#include "tst_backup_config_form.moc"
