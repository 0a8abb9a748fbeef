#pragma once
// Listeners for notices that come from the sound thread: each notice is handed to `show` on the
// GUI thread, later, and only while the owner that `owner` points to still lives (the owner
// resets its pointer when it goes, so a notice already on its way finds it gone).
#include "runtime/form/form_runtime.h"

#include <memory>

namespace hc {

template <typename Owner, typename Show>
auto postedWhileAlive(FormRuntime& form, const std::shared_ptr<Owner*>& owner, Show show) {
    return [form = &form, self = std::weak_ptr<Owner*>(owner), show](const auto& notice) {
        form->post([self, show, notice] {
            if (const auto alive = self.lock()) {
                show(**alive, notice);
            }
        });
    };
}

} // namespace hc
