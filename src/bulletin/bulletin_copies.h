// The copies that item 28 keeps beside each bulletin: an ANSI file and a web
// page, the bytes that zorva-view makes of the bulletin (render/rendering.h), for
// the boards that show ANSI and no "@" codes, and for the web. doc/files.md
// describes them.
#pragma once

#include "bulletin/own_files.h"
#include "caller/bulletin_config.h"
#include "platform/env.h"

namespace zorva {

// Writes the copies that item 28 asks for of the bulletin `which`, just written
// whole: reads the bulletin back and renders each copy as it reads, so that memory
// stays flat, each copy replacing the old one at its copy_path as the bulletins
// are replaced (synced first when `synced`). A copy that is refused (copy_refusal)
// or cannot be written is passed over and keeps its old contents; the other copy
// is still written. When the bulletin cannot be read back, neither is.
void write_bulletin_copies(Env& env, const BulletinConfig& config, Bulletin which,
                           bool synced);

}  // namespace zorva
