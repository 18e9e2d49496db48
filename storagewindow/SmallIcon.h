// The 16 x 16 pixel icons of the account pop-up and the path menu: an image drawn whole
// into that square, whatever its own size. Main thread (it paints).
#pragma once

#include <QIcon>

namespace smallicon {

inline constexpr int SIDE = 16;

// The image scaled into SIDE x SIDE; a null image gives a null icon.
QIcon make(const QIcon& image);

}  // namespace smallicon
