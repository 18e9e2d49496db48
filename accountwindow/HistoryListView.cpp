#include "accountwindow/HistoryListView.h"

#include <QMimeData>
#include <QPointer>
#include <algorithm>

#include "lib/BundleIdentifier.h"
#include "lib/ImageManager.h"

namespace {

using Histories = std::vector<std::shared_ptr<History>>;

std::optional<int> rowOf(const Histories& histories, const History& history)
{
    const auto found = std::find_if(histories.begin(), histories.end(),
                                    [&](const std::shared_ptr<History>& candidate) { return candidate.get() == &history; });
    return found == histories.end() ? std::nullopt : std::optional<int>(int(found - histories.begin()));
}

}  // namespace

HistoryListView::HistoryListView(HistoryListViewAccessor* accessor, QWidget* parent)
    : TableViewBase(parent)
    , DND_INTERNAL_TYPE(QString(applicationBundleIdentifier) + "-history_dnd_internal-clipboardtype")
    , m_accessor(accessor)
{
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_dndSourceTypes = QStringList{DND_INTERNAL_TYPE};
    m_tableView->setDraggingSourceOperationMask(DRAG_OPERATION_DELETE, false);
    m_tableView->reloadData();
}

Histories HistoryListView::histories() const { return m_accessor ? m_accessor->histories() : Histories{}; }

bool HistoryListView::selectHistory(const std::string& id, bool scrolls)
{
    const Histories entries = histories();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const std::shared_ptr<History>& history) { return history->id() == id; });
    if (found == entries.end())
        return false;
    const int row = int(found - entries.begin());
    m_tableView->selectRowIndexes({row}, false);
    if (scrolls)
        m_tableView->scrollRowToVisible(row);
    return true;
}

void HistoryListView::refreshHistory(const History& history)
{
    const auto row = rowOf(histories(), history);
    if (!row)
        return;
    if (HistoryListCellView* shown = cell(*row)) {
        shown->resetImage();
        shown->update();
    }
}

bool HistoryListView::isHistorySelected(const History& history) const
{
    const auto row = rowOf(histories(), history);
    return row && m_tableView->selectedRowIndexes().count(*row);
}

void HistoryListView::removeSelectedHistories()
{
    const Histories entries = histories();
    const IndexSet selected = m_tableView->selectedRowIndexes();
    std::vector<std::string> ids;
    for (const auto& history : entries) {
        // The row of an entry listed twice is its first one, as for isHistorySelected.
        const auto row = rowOf(entries, *history);
        if (row && selected.count(*row))
            ids.push_back(history->id());
    }
    if (!ids.empty() && m_accessor)
        m_accessor->removeHistories(ids);
}

int HistoryListView::numberOfRows() { return int(histories().size()); }

std::optional<double> HistoryListView::rowHeight(int) { return ROW_HEIGHT; }

void HistoryListView::makeCellView(HistoryListCellView& cell, int row, const TableColumn*)
{
    const Histories entries = histories();
    std::shared_ptr<History> history = row >= 0 && row < int(entries.size()) ? entries[size_t(row)] : nullptr;
    std::shared_ptr<Account> account = history && m_accessor ? m_accessor->accountOfHistory(history->accountID) : nullptr;
    cell.set(this, std::move(history), std::move(account));

    cell.removeHoverButtons();
    QPointer<HistoryListView> list(this);
    cell.addHoverButton(ImageManager::namedImage("AccountRemoveButtonImage"), [list] {
        if (list)
            list->removeSelectedHistories();
    });
}

void HistoryListView::doubleClicked(int row)
{
    const Histories entries = histories();
    if (m_accessor && row >= 0 && row < int(entries.size()))
        m_accessor->openHistory(entries[size_t(row)]);
}

bool HistoryListView::keyDown()
{
    removeSelectedHistories();
    return true;
}

std::optional<PasteboardItems> HistoryListView::dragItems(const IndexSet& rows, const QStringList&)
{
    const Histories entries = histories();
    QStringList ids;
    for (int row : rows)  // ascending
        if (row >= 0 && row < int(entries.size()))
            ids << QString::fromStdString(entries[size_t(row)]->id());
    if (ids.isEmpty())
        return std::nullopt;
    return PasteboardItems{{DND_INTERNAL_TYPE, ids}};
}

void HistoryListView::draggingSessionEnded(const QMimeData& pasteboard, Qt::DropAction operation)
{
    if (operation != DRAG_OPERATION_DELETE || !m_accessor)
        return;
    const auto ids = propertyList(pasteboard, DND_INTERNAL_TYPE);
    if (!ids || ids->isEmpty())
        return;
    std::vector<std::string> removed;
    for (const QString& id : *ids)
        removed.push_back(id.toStdString());
    m_accessor->removeHistories(removed);
}
