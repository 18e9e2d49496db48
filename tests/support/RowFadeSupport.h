// Holds a list's row fades at one moment of their run, so a test looks at a fade
// without racing its clock. Header only: its users link lib/view.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <vector>

#include "lib/view/TableRowFade.h"

namespace testsupport {

// Pauses every animation of the fade at `ms`; resume() lets one run on.
inline std::vector<QPointer<QVariantAnimation>> holdRowFades(const TableRowFade& fade, int ms)
{
    std::vector<QPointer<QVariantAnimation>> held;
    for (auto* animation : fade.findChildren<QVariantAnimation*>()) {
        animation->pause();
        animation->setCurrentTime(ms);
        held.emplace_back(animation);
    }
    return held;
}

}  // namespace testsupport
