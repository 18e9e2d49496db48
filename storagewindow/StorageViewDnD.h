// The drag and drop of a folder view: writes the items of a drag that starts in the
// view, handles the end of such a drag in a file manager's folder, reads what is dropped
// on the view, chooses the operation and the folder of a drop and carries an accepted
// drop out through the window's controller. It holds no view: the views hand it the
// drag data, the target item and their StorageViewAccessor or actions.
//
// A drag carries the internal paths (PBOARD_TYPE_DND_INTERNAL) and the X Direct Save
// type with the first item's name, which file managers speaking XDS (Thunar, PCManFM)
// take: the dragged items are then downloaded into the folder they name. Others take
// nothing. A drop may carry local files (file URLs), a web address (recognised, never
// accepted) or internal paths, read in that order of precedence.
//
// Ownership: made by a folder view and shared (std::shared_ptr) with its inner table or
// grid. The data of a drag out may outlive both: Qt keeps a drag until its target has
// finished with it, and deletes it with the inner view at the latest; the data reaches
// this object only weakly. Main thread only; every operation returns at once.
#pragma once

#include <Qt>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storagewindow/DirectSaveMimeData.h"

class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QUrl;
class StorageItem;
class StorageViewAccessor;

class StorageViewDnD : public std::enable_shared_from_this<StorageViewDnD> {
public:
    using Items = std::vector<std::shared_ptr<StorageItem>>;
    // The keyboard's modifiers now, not those of a drag event.
    using ModifierProvider = std::function<Qt::KeyboardModifiers()>;
    using CopyLocalFilesAction =
        std::function<void(const std::vector<std::string>& localPaths, const std::shared_ptr<StorageItem>& target)>;
    using CopyOrMoveItemsAction = std::function<void(const std::vector<std::string>& internalPaths,
                                                     const std::shared_ptr<StorageItem>& target, bool moves)>;

    // Held at the drop, it copies items of the same storage instead of moving them.
    // Not Alt: window managers take Alt-drags for themselves.
    static constexpr Qt::KeyboardModifier COPY_MODIFIER = Qt::ControlModifier;

    enum class DropType : std::uint8_t {
        file = 0,      // the path of a local file or folder
        url = 1,       // a web address
        internal = 2,  // the internal path of a storage item
    };
    struct DropItem {
        DropType type;
        std::string item;

        bool operator==(const DropItem&) const = default;
    };

    // `modifiers` answers the keyboard's modifiers; by default the application's.
    explicit StorageViewDnD(ModifierProvider modifiers = {});

    // Starts a drag of the items: remembers them and puts their internal paths, in
    // order, into the data, and the first item's display name as the XDS suggested
    // name. Always true.
    bool writeItems(const Items& items, QMimeData& data);
    // New data for a drag of the items out of the owning view, for a QDrag to own,
    // written by writeItems; this object must be held by a std::shared_ptr. The data
    // keeps this drag's own items: an XDS drop, however late, answers through
    // saveDropped with them and the accessor (the view's; none answers "E"), and
    // forgets the remembered items when this is still the drag remembered. When the
    // data goes, the drag's session ends (dragSessionEnded, deleting as dragDropped
    // said) unless a newer drag has started. Once the view has gone (viewWillGo) or
    // this object has, the save answers "E" and the end does nothing.
    DirectSaveMimeData* makeDragData(const Items& items, StorageViewAccessor* accessor);
    // The latest drag left QDrag::exec; `deletes`: as a move taken outside the
    // application, which asks the source to delete its items at the session's end.
    void dragDropped(bool deletes) { m_dragDeletes = deletes; }
    // The owning view goes: its drags end without asking or removing anything.
    void viewWillGo();
    // A file manager's XDS drop of the items at the address of the file to make:
    // unless it is a file address on this host in an existing folder, "E" and nothing
    // happens; otherwise the items are downloaded into that folder, or removed after
    // the user's yes when it is the trash's files folder ("S"). No items: "E".
    DirectSaveMimeData::Answer saveDropped(const QUrl& address, const Items& items, StorageViewAccessor& accessor);
    // The drag ended in the file system at the destination folder: the remembered
    // items are downloaded into that folder, or removed after the user's yes when it is
    // the trash's files folder. Answers the names of the files made there when one item
    // was dragged. A destination that is no file URL, or no remembered items, does
    // nothing.
    std::vector<std::string> dragEnded(const QUrl& destination, const Items& items, StorageViewAccessor& accessor);
    // The owning view's end of every drag it started: a delete operation (the drop
    // target asked the source to delete) removes the remembered items after the user's
    // yes; then the drag is forgotten.
    void dragSessionEnded(bool deleteOperation, StorageViewAccessor& accessor);
    const std::optional<Items>& draggingItems() const { return m_draggingItems; }

    // What is dropped, all of one type; nothing for no data.
    std::vector<DropItem> readDropItems(const QMimeData* data) const;
    // Copy, move or none (Qt::IgnoreAction) for a drop of the data into the folder.
    Qt::DropAction dropOperation(const QMimeData* data, const std::shared_ptr<StorageItem>& target) const;
    // The folder that takes a drop aimed at the item: a folder itself, a file's parent,
    // when it takes uploads or new folders; else none.
    static std::shared_ptr<StorageItem> canDropInto(const std::shared_ptr<StorageItem>& item);
    // Carries out the drop with the operation the modifiers give now: local files go to
    // the copy action, internal paths to the copy-or-move one; a refused drop does
    // nothing.
    void validateDrop(const QMimeData* data, const std::shared_ptr<StorageItem>& target,
                      const CopyLocalFilesAction& copyLocalFiles, const CopyOrMoveItemsAction& copyOrMoveItems) const;

    // A view's side of a drag moving over it toward the target folder (none for no
    // target): the event is accepted with copy or move, or ignored; answers the folder
    // to highlight, the target when it was accepted.
    std::shared_ptr<StorageItem> answerDragMove(QDragMoveEvent& event, const std::shared_ptr<StorageItem>& target) const;
    // A view's side of a drop toward the target folder: validateDrop, then the event is
    // accepted with the operation or ignored.
    void dropOnto(QDropEvent& event, const std::shared_ptr<StorageItem>& target,
                  const CopyLocalFilesAction& copyLocalFiles, const CopyOrMoveItemsAction& copyOrMoveItems) const;

private:
    // Downloads the items into the local folder, or asks to remove them when it is the
    // trash's files folder.
    static void carryOut(const std::string& localFolder, const Items& items, StorageViewAccessor& accessor);

    std::optional<Items> m_draggingItems;
    // Counts the drags started, so that an old drag's end leaves a newer one alone.
    std::uint64_t m_drag = 0;
    bool m_dragDeletes = false;
    bool m_viewGone = false;
    ModifierProvider m_modifiers;
};
