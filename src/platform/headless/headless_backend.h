// The headless back end's constructor, for the platform's default installation.
#pragma once
#include <memory>

#include "platform/backend.h"

namespace ormex {
std::unique_ptr<PlatformBackend> MakeHeadlessBackend();
} // namespace ormex
