// What the folder views' models answer for each cell: the text the screen shows, read
// straight from the model as display data, and the value the column sorts by.
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "ListViewTestSupport.h"
#include "lib/FileInfo.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/iconview/StorageIconViewModel.h"
#include "storagewindow/listview/StorageListModel.h"

namespace {

using listviewtest::addChild;
using listviewtest::TestItem;

QString localized(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(Language::ja, id));
}

QString typeOf(const std::string& name)
{
    return QString::fromStdString(FileInfo::typeDescription(FileInfo::typeIdentifier(name)));
}

// The language set for the test's time.
struct LanguageSet {
    explicit LanguageSet(Language language) { SystemInfos::setLanguage(language); }
    ~LanguageSet() { SystemInfos::setLanguage(saved); }
    const Language saved = SystemInfos::language();
};

TEST(FolderViewModelTextsTest, BothModelsAnswerEveryColumnsTextForEachKindOfRow)
{
    // Japanese, so that a text not looked up in the language shows.
    const LanguageSet japanese(Language::ja);
    const auto date = FileInfo::Date(std::chrono::seconds(1700000000));
    const auto root = std::make_shared<TestItem>("root", true);
    struct Case {
        std::string name;
        bool folder;
        StorageItemState state;
        std::optional<std::uint64_t> size;
        std::optional<FileInfo::Date> date;
        // The list's columns, then the icon tile's line under the name.
        QString dateText, sizeText, kindText, subText;
        // What the date and size columns sort by.
        qint64 sortDateMs;
        qulonglong sortSize;
    };
    const Case cases[] = {
        {"photo.png", false, StorageItemState::normal, 1500, date, QString::fromStdString(FileInfo::dateText(date)),
         QString::fromStdString(FileInfo::sizeText(1500)), typeOf("photo.png"),
         QString::fromStdString(FileInfo::sizeText(1500)), 1700000000000, 1500},
        {"docs", true, StorageItemState::normal, std::nullopt, std::nullopt, "", "", localized(StringID::folder), "", 0,
         0},
        {"upload.bin", false, StorageItemState::uploading, std::nullopt, std::nullopt,
         localized(StringID::storageViewUploadingTitle), "", typeOf("upload.bin"),
         localized(StringID::storageViewUploadingTitle), 0, 0},
        // A file whose listing gave neither size nor date, as one left by a failed upload.
        {"failed.txt", false, StorageItemState::normal, std::nullopt, std::nullopt, "", "", typeOf("failed.txt"), "", 0,
         0},
        {"new", true, StorageItemState::creating, std::nullopt, std::nullopt,
         localized(StringID::storageViewCreatingTitle), "", localized(StringID::folder),
         localized(StringID::storageViewCreatingTitle), 0, 0},
        // An operation's state stands in the date column and on the tile; the size stays.
        {"old.txt", false, StorageItemState::deleting, 12, date, localized(StringID::storageViewDeletingTitle),
         QString::fromStdString(FileInfo::sizeText(12)), typeOf("old.txt"),
         localized(StringID::storageViewDeletingTitle), 1700000000000, 12},
        {"moving.txt", false, StorageItemState::renaming, 7, std::nullopt,
         localized(StringID::storageViewRenamingTitle), QString::fromStdString(FileInfo::sizeText(7)),
         typeOf("moving.txt"), localized(StringID::storageViewRenamingTitle), 0, 7},
    };
    std::vector<std::shared_ptr<TestItem>> items;
    for (const Case& c : cases) {
        auto item = addChild(root, c.name, c.folder);
        item->m_state = c.state;
        item->m_size = c.size;
        item->m_date = c.date;
        items.push_back(item);
    }

    StorageListModel list;
    QAbstractItemModelTester listTester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setRootItem(root);
    StorageIconViewModel icons;
    QAbstractItemModelTester iconTester(&icons, QAbstractItemModelTester::FailureReportingMode::Fatal);
    icons.setRootItem(root);
    icons.reload();
    ASSERT_EQ(list.rowCount(), int(std::size(cases)));
    ASSERT_EQ(icons.rowCount(), int(std::size(cases)));

    for (std::size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString name = QString::fromStdString(c.name);
        const QModelIndex row = list.indexOf(items[i]);
        const QString texts[] = {name, c.dateText, c.sizeText, c.kindText};
        for (int column = 0; column < list.columnCount(); ++column)
            EXPECT_EQ(row.siblingAtColumn(column).data(Qt::DisplayRole).toString(), texts[column]) << "column " << column;
        EXPECT_EQ(row.siblingAtColumn(0).data(STORAGE_ITEM_SORT_ROLE).toString(), name);
        EXPECT_EQ(row.siblingAtColumn(1).data(STORAGE_ITEM_SORT_ROLE).toDateTime(),
                  QDateTime::fromMSecsSinceEpoch(c.sortDateMs, Qt::UTC));
        EXPECT_EQ(row.siblingAtColumn(2).data(STORAGE_ITEM_SORT_ROLE).toULongLong(), c.sortSize);

        const QModelIndex tile = icons.index(icons.rowOf(items[i].get()));
        EXPECT_EQ(tile.data(Qt::DisplayRole).toString(), name);
        EXPECT_EQ(tile.data(STORAGE_ITEM_SUBTEXT_ROLE).toString(), c.subText);
        EXPECT_EQ(tile.data(STORAGE_ITEM_SORT_ROLE).toString(), name);
    }
}

}  // namespace
