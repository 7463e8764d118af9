// What the analysis commands of the main window share: reading number edits
// with the class library's conversion, ending a command on bad text, and
// the fixed colours they draw in.
#pragma once

#include <QLineEdit>
#include <string>

#include "app/vcl_widgets.h"
#include "platform/chart_series.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

namespace analysis {

inline constexpr platform::Rgb kRed{255, 0, 0};
inline constexpr platform::Rgb kBlue{0, 0, 255};
inline constexpr platform::Rgb kGreen{0, 128, 0};
inline constexpr platform::Rgb kBlack{0, 0, 0};
inline constexpr platform::Rgb kGrey{128, 128, 128};

using app::EditFloat;
using app::EditInt;

// Runs a command; bad number text ends it with the conversion message.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const platform::ConvertError& e) {
    platform::ShowMessage(e.what(), "", platform::MsgKind::Stop);
  }
}

}  // namespace analysis
