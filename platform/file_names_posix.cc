#include "platform/file_names.h"

namespace platform {

bool SameFileName(std::string_view a, std::string_view b) { return a == b; }

}  // namespace platform
