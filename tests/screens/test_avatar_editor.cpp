#include "settings_page_kit.h"

#include "blocs/settings/profile_image_uploader.h"
#include "platform/network_image_cache.h"
#include "screens/settings/avatar_editor.h"
#include "screens/settings/square_crop_area.h"
#include "screens/settings/square_crop_dialog.h"
#include "screens/settings/upload_progress_ring.h"

#include <QBuffer>
#include <QPainter>
#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace settingskit;

namespace {

// The crop must not depend on the screen's scale: everything here runs at 2x.
const bool g_scaled = qputenv("QT_SCALE_FACTOR", "2");

const QColor topLeft(255, 0, 0);
const QColor topRight(0, 255, 0);
const QColor bottomLeft(0, 0, 255);
const QColor bottomRight(255, 255, 0);

// 200 x 200, one colour per quadrant.
QImage quadrants()
{
    QImage image(200, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 100, topLeft);
    painter.fillRect(100, 0, 100, 100, topRight);
    painter.fillRect(0, 100, 100, 100, bottomLeft);
    painter.fillRect(100, 100, 100, 100, bottomRight);
    return image;
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

// The JPEG is one colour all over (sampled away from the edges, where JPEG blurs).
void checkJpegOf(const QByteArray &jpeg, int side, const QColor &colour)
{
    QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(side, side));
    for (const QPoint at : {QPoint(4, 4), QPoint(side - 5, 4), QPoint(side / 2, side / 2), QPoint(4, side - 5),
                            QPoint(side - 5, side - 5)})
        QVERIFY2(near(image.pixelColor(at), colour),
                 qPrintable(QStringLiteral("%1,%2 is %3").arg(at.x()).arg(at.y()).arg(image.pixelColor(at).name())));
}

QWidget *openCropDialog()
{
    return qobject_cast<SquareCropDialog *>(QApplication::activeModalWidget());
}

} // namespace

class TestAvatarEditor : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    std::unique_ptr<Fixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_folder;
    QTemporaryDir m_files;

    QString picturePath()
    {
        const QString path = m_files.filePath(QStringLiteral("quadrants.png"));
        if (!QFile::exists(path))
            quadrants().save(path);
        return path;
    }

    QStringList leftInUploadFolder() const
    {
        return QDir(m_fixture->uploadFolder).entryList(QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(g_scaled);
        setUpApplication(m_server);
    }

    void init()
    {
        resetServer(m_server);
        m_fixture = std::make_unique<Fixture>();
        m_folder = std::make_unique<QTemporaryDir>();
        m_fixture->uploadFolder = m_folder->filePath(QStringLiteral("uploads"));
    }

    void cleanup()
    {
        m_fixture.reset();
        m_folder.reset();
    }

    // The keyboard shrinks the square and moves it onto the top-right quadrant.
    void keyboardCropGivesTheChosenQuadrant()
    {
        SquareCropDialog dialog(quadrants());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.devicePixelRatioF(), 2.0);
        SquareCropArea *area = dialog.area();
        QVERIFY(area->hasFocus());
        QCOMPARE(area->selection(), QRectF(0, 0, 200, 200));
        for (int i = 0; i < 25; ++i)
            QTest::keyClick(area, Qt::Key_Minus);
        QCOMPARE(area->selection(), QRectF(50, 50, 100, 100));
        QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(area, Qt::Key_Right);
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(area, Qt::Key_Up); // stops at the top edge
        QCOMPARE(area->selection(), QRectF(100, 0, 100, 100));
        QTest::keyClick(area, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        checkJpegOf(encodeAvatarJpeg(dialog.croppedImage()), 100, topRight);
    }

    // The mouse resizes the square from a corner and drags it onto the
    // bottom-left quadrant; screen pixels at 2x map to the picture's own.
    void mouseCropGivesTheChosenQuadrant()
    {
        SquareCropDialog dialog(quadrants());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        SquareCropArea *area = dialog.area();
        const QRectF shown = area->imageRect();
        const qreal scale = shown.width() / 200.0;
        const auto at = [&](qreal x, qreal y) { return (shown.topLeft() + QPointF(x, y) * scale).toPoint(); };
        // Bottom-right corner from (200, 200) to (100, 100): a 100 square at the origin.
        QTest::mousePress(area, Qt::LeftButton, {}, at(199, 199));
        QTest::mouseMove(area, at(100, 100));
        QTest::mouseRelease(area, Qt::LeftButton, {}, at(100, 100));
        QVERIFY2(std::abs(area->selection().width() - 100) < 2 / scale + 1,
                 qPrintable(QString::number(area->selection().width())));
        area->setSelection(QRectF(0, 0, 100, 100)); // snap away the rounding of the pointer
        // Drag from inside down by a hundred picture pixels and beyond: it stops at the edge.
        QTest::mousePress(area, Qt::LeftButton, {}, at(50, 50));
        QTest::mouseMove(area, at(50, 120));
        QTest::mouseMove(area, at(50, 190));
        QTest::mouseRelease(area, Qt::LeftButton, {}, at(50, 190));
        QCOMPARE(area->selection().topLeft().y(), 100.0);
        QCOMPARE(area->selection().x(), 0.0);
        checkJpegOf(encodeAvatarJpeg(dialog.croppedImage()), 100, bottomLeft);
        QTest::keyClick(area, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Pick, crop in the dialog, upload: the ring shows 0 % first and the share
    // sent as it comes; a click meanwhile is ignored; the new thumb reaches the
    // profile and the temporary JPEG is gone.
    void uploadShowsProgressAndLeavesNoFile()
    {
        ProfileImageUploader uploader(m_fixture->users);
        SettingsPageContext context = m_fixture->context();
        NetworkImageCacheOptions cacheOptions;
        cacheOptions.folder = m_folder->filePath(QStringLiteral("images"));
        context.images = std::make_shared<NetworkImageCache>(cacheOptions);
        AvatarEditor editor(context, &uploader);
        showPage(&editor);
        editor.resize(150, 150);
        QCOMPARE(editor.picture(), AvatarEditor::Picture::placeholder);
        QList<std::pair<bool, int>> ring; // visible, value, as each change reached it
        connect(&uploader, &BlocBase::stateChanged, this, [&] {
            ring.append({editor.ring()->isVisible(), editor.ring()->value()});
            if (uploader.state().uploading.value_or(false))
                QTest::mouseClick(&editor, Qt::LeftButton); // ignored: a change is under way
        });
        const QString thumb = m_server.url(QStringLiteral("/t.jpg"));
        const QString image = m_server.url(QStringLiteral("/i.jpg"));
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"thumb", thumb}, {"image", image}}));
        m_server.enqueue(ScriptedReply::text(encodeAvatarJpeg(quadrants()), 200, "image/jpeg"));
        m_fixture->pickResults = {picturePath()};
        QTest::mouseClick(&editor, Qt::LeftButton);
        QVERIFY(editor.isChangingAvatar());
        QTRY_VERIFY(openCropDialog());
        QTest::keyClick(openCropDialog(), Qt::Key_Return);
        QTRY_VERIFY(!editor.isChangingAvatar());
        QCOMPARE(m_fixture->picks, 1);
        QCOMPARE(requestsTo(m_server, QStringLiteral("/user/update-img")), 1);
        const RecordedRequest request = m_server.requests().first();
        QVERIFY(ring.size() >= 2);
        QCOMPARE(ring.first(), (std::pair<bool, int>{true, 0}));
        QVERIFY(ring.contains(std::pair<bool, int>{true, 100}));
        QCOMPARE(ring.last(), (std::pair<bool, int>{false, 0}));
        QVERIFY(!editor.ring()->isVisible());
        QTRY_COMPARE(m_fixture->profile->state().thumb, thumb);
        QCOMPARE(m_fixture->profile->state().image, image);
        // The new picture reaches the editor through the profile state.
        QTRY_COMPARE(editor.picture(), AvatarEditor::Picture::image);

        const QRegularExpression name(QStringLiteral("name=\"image\"; filename=\"(avatar-[^\"]+\\.jpg)\""));
        const QRegularExpressionMatch match = name.match(QString::fromLatin1(request.body));
        QVERIFY2(match.hasMatch(), request.body.left(300).constData());
        QVERIFY(!match.captured(1).contains(QRegularExpression(QStringLiteral("^avatar-X+\\.jpg$"))));
        QVERIFY(request.body.contains("\xFF\xD8\xFF"));
        QCOMPARE(leftInUploadFolder(), QStringList());
        QCOMPARE(QFile::permissions(m_fixture->uploadFolder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    // A refusal says why in a 4 s error toast; the old picture stays; no file left.
    void failedUploadShowsTheServerReason()
    {
        ProfileImageUploader uploader(m_fixture->users);
        AvatarEditor editor(m_fixture->context(), &uploader);
        showPage(&editor);
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"message", "IMAGE_TOO_LARGE"}}, 413));
        m_fixture->pickResults = {picturePath()};
        QTest::mouseClick(&editor, Qt::LeftButton);
        QTRY_VERIFY(openCropDialog());
        QTest::keyClick(openCropDialog(), Qt::Key_Return);
        QTRY_VERIFY(!editor.isChangingAvatar());
        const QList<ShownToast> shown = toasts(&editor);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Image too large \n Maximum size is 2MB"));
        QCOMPARE(shown.first().kind, ToastKind::error);
        QCOMPARE(shown.first().duration, std::chrono::milliseconds(4000));
        QCOMPARE(m_fixture->profile->state().thumb, QString());
        QVERIFY(!editor.ring()->isVisible());
        QCOMPARE(leftInUploadFolder(), QStringList());
        closeOverlays(&editor);
    }

    // A cancelled pick or crop changes nothing, and the next click works.
    void cancelledPickOrCropChangesNothing()
    {
        ProfileImageUploader uploader(m_fixture->users);
        AvatarEditor editor(m_fixture->context(), &uploader);
        showPage(&editor);
        m_fixture->pickResults = {std::nullopt, picturePath()};
        QTest::mouseClick(&editor, Qt::LeftButton);
        QTRY_VERIFY(!editor.isChangingAvatar());
        QCOMPARE(m_fixture->picks, 1);
        QTest::mouseClick(&editor, Qt::LeftButton);
        QTRY_VERIFY(openCropDialog());
        QTest::keyClick(openCropDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!editor.isChangingAvatar());
        QCOMPARE(m_fixture->picks, 2);
        // One turn of the event loop: a queued upload would be out by now.
        QTest::qWait(0);
        QCOMPARE(m_server.requests().size(), 0);
        QVERIFY(toasts(&editor).isEmpty());
        QVERIFY(!QDir(m_fixture->uploadFolder).exists() || leftInUploadFolder().isEmpty());
    }
};

QTEST_MAIN(TestAvatarEditor)
#include "test_avatar_editor.moc"
