#pragma once
// Registers the windows of period closing and maintenance with the navigator's registry.

namespace periodui {

void registerWindows();

} // namespace periodui
