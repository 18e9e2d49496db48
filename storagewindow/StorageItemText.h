// The texts the folder views show of an item, written once: the list's four columns
// and the icon tile's second line. The models answer them as display data and the
// delegates paint what the models answer, so a screen reader, a copy of a row or a
// test reading a model gets the words on the screen. Main thread only (the items'
// getters, the string tables).
#pragma once

#include <QString>
#include <QVariant>

#include "storagewindow/StorageViewType.h"

class StorageItem;

namespace storageitemtext {

// The display name.
QString nameText(const StorageItem& item);
// The running operation ("Uploading..." and the like), else the modification date;
// empty without one.
QString dateText(const StorageItem& item);
// A file's size; empty for a folder and for a file without one.
QString sizeText(const StorageItem& item);
// A folder's kind (its parent's folder option names it, as for a bucket), a file's
// type description; empty for a type without one.
QString kindText(const StorageItem& item);
// The list's column, numbered as the sort orders (name, date, size, type) are; empty
// for any other.
QString columnText(const StorageItem& item, int column);

// The icon tile's line under the name: the running operation, else a file's size.
QString subText(const StorageItem& item);

// What the order compares: the display name; the date as UTC, 1970 without one; the
// size, 0 without one; the kind's text. Nothing for none.
QVariant sortValue(const StorageItem& item, StorageViewSortOrder order);

}  // namespace storageitemtext
