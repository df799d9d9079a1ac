// The manual shown in the help window.
#pragma once

extern const char16_t* const kHelpText;
