/*
 * Qt widget tests that show a small tree of TestItems in a ShownList and check what the list
 * paints: cell texts, text colours under selection, focus and a dark palette, the upload pie
 * indicator, and the header's titles and sort triangles. Results are read back from the paint,
 * either as text through paintedTexts and textIn or as pixel counts on a grabbed image through
 * textPixels and countPixels. Focus, activation and widget geometry arrive through events, so the
 * tests pump events until these settle before they grab.
 */
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "ListViewTestSupport.h"
#include "lib/FileInfo.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storagewindow/StorageViewCellProgressIndicator.h"
#include "support/TestSupport.h"

namespace {

using namespace listviewtest;

// Looks up the string in the system's effective language, so the expected texts follow the same
// language as the cells instead of a hard-coded one.
QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

// A shown folder with a subfolder, a plain file, a file being uploaded and a file with
// a name too long for its column.
struct Tree {
    // Under root sit four children: the docs folder, which holds a 10-byte inner.txt, then
    // photo.png, upload.bin and the long name. Only photo.png gets a date and a size.
    Tree()
    {
        root = std::make_shared<TestItem>("root", true);
        folder = addChild(root, "docs", true);
        addChild(folder, "inner.txt", false)->m_size = 10;
        file = addChild(root, "photo.png", false);
        file->m_size = 1500;
        file->m_date = FileInfo::Date(std::chrono::seconds(1700000000));
        uploading = addChild(root, "upload.bin", false);
        uploading->m_state = StorageItemState::uploading;
        // At 25%, the pie test below expects exactly one filled quarter.
        uploading->m_progress = 25.0;
        // A head and a tail around 120 x's, so the name cannot fit its column and its elision can
        // be checked at both ends.
        longName = addChild(root, "Head-of-the-name " + std::string(120, 'x') + " end-of-the-name.txt", false);
    }
    std::shared_ptr<TestItem> root, folder, file, uploading, longName;
};

QImage grabViewport(StorageListOutlineView& view)
{
    // Converting to RGB32 gives opaque pixels of one fixed format, so the colour comparisons do
    // not depend on the viewport's backing format.
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(StorageListCellsTest, SelectedRowTextIsWhiteOnlyInTheFocusedListOfTheActiveWindow)
{
    Tree tree;
    ShownList list(tree.root);
    // A second focusable control in the same window lets the focus leave the list while the window
    // stays active.
    auto* other = new QLineEdit(&list.window);
    other->setGeometry(0, 180, 100, 20);
    other->show();
    const QModelIndex file = list.indexOf(tree.file);
    list.view->selectionModel()->select(file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Column 1 is the date column. The long-name row is never selected, so its date cell serves as
    // the unselected reference.
    const QRect dateCell = list.view->visualRect(file.siblingAtColumn(1));
    const QRect unselectedDateCell = list.view->visualRect(list.indexOf(tree.longName, 1));

    ASSERT_TRUE(testsupport::pumpUntil([&] { return list.view->hasFocus(); }));
    TextPixels selected = textPixels(grabViewport(*list.view), dateCell);
    // White selected text shows up only as lighter pixels, with no darker ones.
    EXPECT_GT(selected.lighter, 10);
    EXPECT_EQ(selected.darker, 0);
    // Rows not selected keep the dark text.
    EXPECT_EQ(textPixels(grabViewport(*list.view), unselectedDateCell).lighter, 0);

    // Another control of the window has the focus.
    other->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return other->hasFocus(); }));
    selected = textPixels(grabViewport(*list.view), dateCell);
    EXPECT_EQ(selected.lighter, 0);
    EXPECT_GT(selected.darker, 10);

    // The list has the focus again, but its window is not the active one.
    list.view->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return list.view->hasFocus(); }));
    // A separate top-level window takes activation, so the list keeps its focus inside a window
    // that is no longer active.
    QWidget elsewhere;
    elsewhere.resize(50, 50);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    selected = textPixels(grabViewport(*list.view), dateCell);
    EXPECT_EQ(selected.lighter, 0);
    EXPECT_GT(selected.darker, 10);
}

TEST(StorageListCellsTest, TextStaysReadableOnADarkPalette)
{
    Tree tree;
    ShownList list(tree.root);
    // Light text on a dark base: the painted date text must come out only lighter than the
    // background.
    QPalette dark = list.view->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    list.view->setPalette(dark);
    const TextPixels pixels = textPixels(grabViewport(*list.view), list.view->visualRect(list.indexOf(tree.file, 1)));
    EXPECT_GT(pixels.lighter, 10);
    EXPECT_EQ(pixels.darker, 0);
}

TEST(StorageListCellsTest, ColumnsShowWhatEachRowsItemIs)
{
    Tree tree;
    ShownList list(tree.root);
    // The texts are captured from one paint and then picked out per cell by each cell's visual
    // rect.
    const auto texts = paintedTexts(*list.view->viewport());
    const auto cell = [&](const std::shared_ptr<TestItem>& item, int column) {
        return textIn(texts, list.view->visualRect(list.indexOf(item, column)));
    };

    struct Case {
        std::shared_ptr<TestItem> item;
        QString name, date, size, type;
    };
    // The expected texts come from the same FileInfo formatters and the string table, so date,
    // size and type formats are not written into the test.
    const Case cases[] = {
        // A folder: its kind, no size.
        {tree.folder, "docs", "", "", QString::fromStdString(FileInfo::kindText(tree.folder.get()))},
        {tree.file, "photo.png", QString::fromStdString(FileInfo::dateText(*tree.file->m_date)),
         QString::fromStdString(FileInfo::sizeText(1500)),
         QString::fromStdString(FileInfo::typeDescription(FileInfo::typeIdentifier("photo.png")))},
        // Uploading: the state in place of the date.
        {tree.uploading, "upload.bin", text(StringID::storageViewUploadingTitle), "",
         QString::fromStdString(FileInfo::typeDescription(FileInfo::typeIdentifier("upload.bin")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->m_name);
        EXPECT_EQ(cell(c.item, 0), c.name);
        EXPECT_EQ(cell(c.item, 1), c.date);
        EXPECT_EQ(cell(c.item, 2), c.size);
        EXPECT_EQ(cell(c.item, 3), c.type);
    }

    // A name too long for its column keeps its head and its tail.
    const QString longName = cell(tree.longName, 0);
    EXPECT_TRUE(longName.startsWith("Head-of-the")) << longName.toStdString();
    EXPECT_TRUE(longName.endsWith("the-name.txt")) << longName.toStdString();
    // U+2026 is the ellipsis, which marks that the middle was elided.
    EXPECT_TRUE(longName.contains(QChar(0x2026))) << longName.toStdString();
}

TEST(StorageListCellsTest, StateTextsFollowTheItemsState)
{
    Tree tree;
    const std::pair<StorageItemState, StringID> cases[] = {
        {StorageItemState::creating, StringID::storageViewCreatingTitle},
        {StorageItemState::deleting, StringID::storageViewDeletingTitle},
        {StorageItemState::renaming, StringID::storageViewRenamingTitle},
    };
    ShownList list(tree.root);
    // Only m_state changes between cases and no model signal is sent, so each fresh paint must
    // read the state from the item itself.
    for (const auto& [state, title] : cases) {
        tree.file->m_state = state;
        const auto texts = paintedTexts(*list.view->viewport());
        EXPECT_EQ(textIn(texts, list.view->visualRect(list.indexOf(tree.file, 1))), text(title));
    }
}

TEST(StorageListCellsTest, AnUploadingRowShowsAPieAtTheNameCellsRightEndUntilItsUploadEnds)
{
    Tree tree;
    ShownList list(tree.root);
    const QModelIndex uploading = list.indexOf(tree.uploading);
    // A QPointer goes null when the indicator is deleted, which the end of the test waits for.
    QPointer<StorageViewCellProgressIndicator> indicator =
        qobject_cast<StorageViewCellProgressIndicator*>(list.view->indexWidget(uploading));
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->style(), StorageViewCellProgressIndicator::Style::spinning);
    EXPECT_EQ(indicator->value(), 25.0);
    // Other rows have none.
    EXPECT_EQ(list.view->indexWidget(list.indexOf(tree.file)), nullptr);

    const QRect cell = list.view->visualRect(uploading);
    // The square spans ceil(0.8 × row height) and ends at the cell's right edge. A 20-pixel row,
    // for example, gives a 16-pixel square.
    const QRect square = StorageListNameCellView::progressIndicatorRect(cell);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return indicator->geometry() == square; }));
    EXPECT_EQ(square.right(), cell.right());
    EXPECT_EQ(square.width(), int(std::ceil(0.8 * cell.height())));

    // At 25% the pie fills its upper-right quarter and not its lower-left.
    const QImage image = grabViewport(*list.view);
    const QColor fill = indicator->palette().color(QPalette::Highlight);
    const auto isFill = [&](const QColor& c) {
        return std::abs(c.red() - fill.red()) < 10 && std::abs(c.green() - fill.green()) < 10
               && std::abs(c.blue() - fill.blue()) < 10;
    };
    const QPoint centre = square.center();
    const int quarter = square.width() / 4;
    // Boxes one quarter of the square wide, just above-right and just below-left of the centre.
    // With a 16-pixel square, the upper box is 4×4 and needs more than 4 pixels within 10 per
    // channel of the Highlight colour, while the lower box needs none.
    EXPECT_GT(countPixels(image, QRect(centre.x() + 1, centre.y() - quarter - 1, quarter, quarter), isFill), quarter);
    EXPECT_EQ(countPixels(image, QRect(centre.x() - quarter, centre.y() + 1, quarter, quarter), isFill), 0);

    // A name that fills the column ends before the square.
    tree.longName->m_state = StorageItemState::normal;
    // The same row is painted twice, once as normal and once as uploading. The uploading paint
    // must keep fewer characters, because the square takes the right end of the cell. Afterwards
    // the state is set back so the row stays normal.
    const QString wholeWidth = textIn(paintedTexts(*list.view->viewport()), list.view->visualRect(list.indexOf(tree.longName)));
    tree.longName->m_state = StorageItemState::uploading;
    const QString beforeSquare = textIn(paintedTexts(*list.view->viewport()), list.view->visualRect(list.indexOf(tree.longName)));
    EXPECT_LT(beforeSquare.size(), wholeWidth.size());
    tree.longName->m_state = StorageItemState::normal;

    // The upload ends and the row is reloaded: the indicator goes.
    tree.uploading->m_state = StorageItemState::normal;
    tree.uploading->m_progress.reset();
    // The change spans all four columns of the row. indexWidget is cleared at once, but the widget
    // object only goes away once events are pumped, which the QPointer observes.
    emit list.model.dataChanged(uploading, uploading.siblingAtColumn(3));
    EXPECT_EQ(list.view->indexWidget(uploading), nullptr);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !indicator; }));

    // And comes back when a reset finds another upload.
    tree.file->m_state = StorageItemState::uploading;
    // A layout change alone must make the view find the new upload and give its row an indicator.
    list.model.layoutChanged();
    EXPECT_NE(qobject_cast<StorageViewCellProgressIndicator*>(list.view->indexWidget(list.indexOf(tree.file))), nullptr);
}

TEST(StorageListCellsTest, HeaderTitlesAreBoldAndOnlyTheSortColumnShowsItsTriangle)
{
    Tree tree;
    ShownList list(tree.root);
    StorageListTableHeaderView& header = *list.header;

    for (const auto& title : paintedTexts(header))
        EXPECT_TRUE(title.bold) << title.text.toStdString();
    // There is one title per column.
    EXPECT_EQ(paintedTexts(header).size(), 4u);

    struct Case {
        int sortColumn;  // -1: order none
        std::optional<bool> ascending;
    };
    // No sort, then each of the four columns once, alternating between the two directions.
    const Case cases[] = {{-1, std::nullopt}, {0, true}, {2, false}, {3, true}, {1, false}};
    for (const Case& c : cases) {
        for (int column = 0; column < 4; ++column)
            header.cell(column)->m_isAscending = column == c.sortColumn ? c.ascending : std::nullopt;
        // The update makes the grab below paint the new sort state.
        header.viewport()->update();
        const QImage image = header.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor ink = header.palette().color(QPalette::ButtonText);
        for (int column = 0; column < 4; ++column) {
            const QRect section(header.sectionViewportPosition(column), 0, header.sectionSize(column), header.height());
            const QRectF square = header.cell(column)->indicatorRect(section);
            // A pixel counts as inked when each channel is within 40 of ButtonText. More than 3
            // such pixels means a triangle is drawn, so a few stray pixels are allowed.
            const int inked = countPixels(image, square.toAlignedRect(), [&](const QColor& p) {
                return std::abs(p.red() - ink.red()) < 40 && std::abs(p.green() - ink.green()) < 40
                       && std::abs(p.blue() - ink.blue()) < 40;
            });
            EXPECT_EQ(inked > 3, column == c.sortColumn) << "sort " << c.sortColumn << " column " << column;
            if (column != c.sortColumn)
                continue;
            // Ascending points up: more ink in the square's lower half.
            const QRect upper(square.toAlignedRect().topLeft(), QSize(square.toAlignedRect().width(), int(square.height() / 2)));
            const QRect lower = upper.translated(0, upper.height());
            const auto inkIn = [&](const QRect& r) {
                // This looser test counts any pixel no more than 60 grey levels lighter than the
                // ink, because it only compares the two halves with each other.
                return countPixels(image, r, [&](const QColor& p) { return qGray(p.rgb()) < qGray(ink.rgb()) + 60; });
            };
            EXPECT_EQ(inkIn(lower) > inkIn(upper), *c.ascending) << "column " << column;
        }
    }
    // The header's own triangle is drawn, never QHeaderView's sort indicator.
    EXPECT_FALSE(header.isSortIndicatorShown());
}

}  // namespace
