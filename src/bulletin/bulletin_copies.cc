#include "bulletin/bulletin_copies.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/names.h"
#include "render/rendering.h"

namespace zorva {
namespace {

// A copy's bytes are passed on to its file once this many have been rendered, and
// the bulletin is fed to the renderers in pieces of this size, so that what one
// piece renders to stays small.
constexpr std::size_t kCopyBufferSize = 256 * 1024;
constexpr std::size_t kPieceSize = 4 * 1024;

std::string_view bulletin_name(Bulletin which) {
  switch (which) {
    case Bulletin::kToday:
      return "today's bulletin";
    case Bulletin::kYesterday:
      return "yesterday's bulletin";
    case Bulletin::kLastCallers:
      break;
  }
  return "the Last Callers bulletin";
}

// One copy being written: its file, and its rendered bytes not yet passed on.
struct Copy {
  Copy(RenderOptions form, std::unique_ptr<OutputFile> output, std::string context)
      : options(std::move(form)),
        file(std::move(output)),
        write_context(std::move(context)) {}

  // Passes the rendered bytes on when there are enough of them, or all of them at
  // `last`. A failure is passed over and the copy given up; the bytes rendered
  // for a copy given up are dropped as they come, so that they do not pile up.
  void pass_on(Env& env, bool last) {
    if (!last && out.size() < kCopyBufferSize) return;
    if (file && !out.empty() && !env.succeeded(file->write(out), write_context))
      file.reset();
    out.clear();
  }

  RenderOptions options;
  std::unique_ptr<OutputFile> file;  // none once given up
  std::string write_context;
  std::string out;
};

RenderOptions copy_options(Env& env, std::string_view bulletin, CopyForm form) {
  const std::string title = base_name(bulletin);
  if (form == CopyForm::kAnsi) return ansi_copy_options(title, env.clock.now());
  return html_copy_options(title);
}

std::string_view form_name(CopyForm form) {
  return form == CopyForm::kAnsi ? "the ANSI copy of " : "the HTML copy of ";
}

// Opens a replacement of each copy that may be written; those that may not, or
// cannot be opened, are passed over.
std::vector<std::unique_ptr<Copy>> open_copies(Env& env, const BulletinConfig& config,
                                               Bulletin which) {
  std::vector<std::unique_ptr<Copy>> copies;
  const std::string& bulletin = bulletin_path(config, which);
  for (CopyForm form : copy_forms(config.copies)) {
    const std::string path = copy_path(bulletin, form);
    const std::string copy =
        std::string(form_name(form)) + std::string(bulletin_name(which)) + ": " + path;
    if (std::optional<Error> refused = copy_refusal(env.files, config, which, form)) {
      env.failures.pass_over(refused->within("cannot open " + copy));
      continue;
    }
    auto file = env.files.open_output(board_path(path));
    if (!env.succeeded(file, "cannot open " + copy)) continue;
    copies.push_back(std::make_unique<Copy>(copy_options(env, bulletin, form),
                                            std::move(*file), "cannot write " + copy));
  }
  return copies;
}

// Renders the bulletin `which` into every copy, reading it once. False when it
// could not be read whole: the failure has been passed over.
bool render_copies(Env& env, const BulletinConfig& config, Bulletin which,
                   std::vector<std::unique_ptr<Copy>>& copies) {
  std::vector<std::pair<RenderOptions, std::string*>> forms;
  for (auto& copy : copies) forms.emplace_back(std::move(copy->options), &copy->out);
  Rendering rendering(std::move(forms));
  const std::string& path = bulletin_path(config, which);
  const std::string context = "cannot read " + std::string(bulletin_name(which)) +
                              " back for its copies: " + path;
  auto bulletin = env.files.open_input(board_path(path));
  if (!env.succeeded(bulletin, context)) return false;
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlockSize]);
  if (!block) {
    env.failures.pass_over(out_of_memory().within(context));
    return false;
  }
  bool data = true;
  while (data) {
    Result<std::size_t> count = (*bulletin)->read({block.get(), kBlockSize});
    if (!env.succeeded(count, context)) return false;
    if (*count == 0) break;
    for (std::size_t at = 0; at < *count && data; at += kPieceSize) {
      const std::string_view piece(block.get() + at, std::min(kPieceSize, *count - at));
      data = rendering.feed(piece);
      for (auto& copy : copies) copy->pass_on(env, false);
    }
  }
  rendering.finish();
  return true;
}

}  // namespace

void write_bulletin_copies(Env& env, const BulletinConfig& config, Bulletin which,
                           bool synced) {
  if (!config.copies.ansi && !config.copies.html) return;
  std::vector<std::unique_ptr<Copy>> copies = open_copies(env, config, which);
  if (copies.empty()) return;
  // A copy not committed is abandoned, and keeps its old contents.
  if (!render_copies(env, config, which, copies)) return;
  for (auto& copy : copies) {
    copy->pass_on(env, true);
    if (!copy->file) continue;
    if (synced && !env.succeeded(copy->file->sync(), copy->write_context)) continue;
    env.succeeded(copy->file->commit(), copy->write_context);
  }
}

}  // namespace zorva
