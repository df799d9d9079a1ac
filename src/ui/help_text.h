// The manual shown in the help window.
#pragma once

#include <string>

std::u16string helpText();
