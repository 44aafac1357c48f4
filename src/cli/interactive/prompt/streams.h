// The streams a prompt works on: the command's input and output stream.
#pragma once

#include <memory>

#include "base/io/io.h"

namespace tarvix::interactive {

struct Streams {
  std::shared_ptr<io::Reader> in;
  std::shared_ptr<io::Writer> out;
  // The --color value: confirmation questions are printed in bold with it.
  bool color = false;
};

// A person is at the other end: the input or the output is a terminal. Key
// prompts then draw and redraw themselves; otherwise only their final lines
// are written.
bool Interactive(const Streams& s);

}  // namespace tarvix::interactive
