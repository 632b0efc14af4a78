// A bulletin the input holds, rendered by Rendering in several forms at once and
// fed in pieces of a size the input picks, against each form rendered on its own
// the general way (the whole bulletin through DisplayReader and the virtual
// DisplaySink). Rendering reads plain text, whole colour codes and CR LF line
// ends on a quicker way; beyond crashes this checks that every form's bytes are
// the same either way, whatever the bulletin holds and wherever the pieces end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "render/rendering.h"
#include "render/test_rendering.h"

namespace zorva::fuzz {
namespace {

// The forms asked for together: the run's two copies, or one of zorva-view's
// forms, with or without the macros' values, the missing text, steady colours
// and ice colours, as the input picks.
std::vector<RenderOptions> forms_of(FuzzInput& input) {
  const LocalTime day{.year = 2027, .month = 1, .day = 4};
  switch (input.below(3)) {
    case 0:
      return {ansi_copy_options("TODAY.TXT", day), html_copy_options("TODAY.TXT")};
    case 1:
      return {html_copy_options("TODAY.TXT"), ansi_copy_options("TODAY.TXT", day)};
    default:
      break;
  }
  RenderOptions options;
  options.form = static_cast<RenderForm>(input.below(4));
  if (input.flag()) options.choices.values = {{"NAME", input.text_of("@X0F<&\r\n", 6)}};
  if (input.flag()) options.choices.missing = input.text_of("@X0F<&\r\n", 6);
  options.choices.steady = input.flag();
  options.ice = input.flag();
  options.colour = input.flag();
  options.sauce = input.flag();
  options.title = "T";
  return {options};
}

}  // namespace
}  // namespace zorva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva::fuzz;
  FuzzInput input(data, size);
  const std::vector<zorva::RenderOptions> forms = forms_of(input);
  const std::size_t piece = 1 + input.below(64);
  const std::string bulletin = input.rest();

  std::vector<std::string> expected;
  for (const zorva::RenderOptions& form : forms)
    expected.push_back(zorva::render_generally(form, bulletin));
  const std::vector<std::string> rendered =
      zorva::render_in_pieces(forms, bulletin, piece);
  for (std::size_t i = 0; i < forms.size(); ++i) {
    ZORVA_FUZZ_CHECK(rendered[i] == expected[i],
                     "form " + std::to_string(i) + " fed in pieces of " +
                         std::to_string(piece) + " is written otherwise");
  }
  return 0;
}
