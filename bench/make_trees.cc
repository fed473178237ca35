// Makes the benchmark's three item trees from a fixed seed, so that every
// run on every machine packs the same names and the same bytes.
//
//   make_trees OUT_DIR [--tiny] [--seed N]
//
// OUT_DIR/small  20,000 files of 1 to 16 KiB in 400 leaf folders three deep
// OUT_DIR/large  12 files of 15 MiB
// OUT_DIR/mixed  300 files from 100 bytes to 5 MB, log-uniform, two deep
// Each tree also holds item.def at its top: the file the packer is pointed at.
// --tiny makes the same shapes a few hundred times smaller, for a quick check.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: the same sequence from every compiler and library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [low, high].
  uint64_t Between(uint64_t low, uint64_t high) { return low + Next() % (high - low + 1); }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

 private:
  uint64_t state_;
};

struct Shape {
  // Small-file tree: `fanout` folders at each of three levels.
  int smallFanout[3];
  int smallFiles;
  uint64_t smallMin, smallMax;
  int largeFiles;
  uint64_t largeSize;
  int mixedFolders;
  int mixedFiles;
  uint64_t mixedMin, mixedMax;
};

constexpr Shape kFull = {{4, 10, 10}, 20000, 1024, 16384, 12, 15u << 20, 10, 300, 100, 5000000};
constexpr Shape kTiny = {{2, 2, 2}, 200, 1024, 16384, 2, 1u << 20, 3, 20, 100, 200000};

void Fail(const std::string& what) {
  std::fprintf(stderr, "make_trees: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot create " + path);
}

// Writes `size` pseudo-random bytes; the generator's state carries from file
// to file, so every file differs.
void WriteFile(const std::string& path, uint64_t size, Random& random, std::vector<uint64_t>& block) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot create " + path);
  while (size > 0) {
    size_t bytes = static_cast<size_t>(std::min<uint64_t>(size, block.size() * sizeof(uint64_t)));
    size_t words = (bytes + 7) / 8;
    for (size_t i = 0; i < words; ++i) block[i] = random.Next();
    if (std::fwrite(block.data(), 1, bytes, f) != bytes) Fail("cannot write " + path);
    size -= bytes;
  }
  if (std::fclose(f) != 0) Fail("cannot write " + path);
}

std::string Numbered(const char* prefix, int n, const char* suffix) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%05d%s", prefix, n, suffix);
  return text;
}

void MakeItem(const std::string& root, Random& random, std::vector<uint64_t>& block) {
  MakeFolder(root);
  WriteFile(root + "/item.def", 64, random, block);
}

void MakeSmall(const std::string& root, const Shape& shape, Random& random, std::vector<uint64_t>& block) {
  MakeItem(root, random, block);
  std::vector<std::string> leaves;
  for (int a = 0; a < shape.smallFanout[0]; ++a) {
    std::string pa = root + "/" + Numbered("top", a, "");
    MakeFolder(pa);
    for (int b = 0; b < shape.smallFanout[1]; ++b) {
      std::string pb = pa + "/" + Numbered("mid", b, "");
      MakeFolder(pb);
      for (int c = 0; c < shape.smallFanout[2]; ++c) {
        leaves.push_back(pb + "/" + Numbered("leaf", c, ""));
        MakeFolder(leaves.back());
      }
    }
  }
  for (int i = 0; i < shape.smallFiles; ++i) {
    const std::string& folder = leaves[static_cast<size_t>(i) % leaves.size()];
    WriteFile(folder + "/" + Numbered("f", i, ".bin"), random.Between(shape.smallMin, shape.smallMax), random,
              block);
  }
}

void MakeLarge(const std::string& root, const Shape& shape, Random& random, std::vector<uint64_t>& block) {
  MakeItem(root, random, block);
  for (int i = 0; i < shape.largeFiles; ++i) {
    WriteFile(root + "/" + Numbered("large", i, ".bin"), shape.largeSize, random, block);
  }
}

void MakeMixed(const std::string& root, const Shape& shape, Random& random, std::vector<uint64_t>& block) {
  MakeItem(root, random, block);
  std::vector<std::string> folders{root};
  for (int i = 1; i < shape.mixedFolders; ++i) {
    // Half directly below the root, half one level further down.
    const std::string& parent = folders[static_cast<size_t>(i) / 2];
    folders.push_back(parent + "/" + Numbered("part", i, ""));
    MakeFolder(folders.back());
  }
  double lowLog = std::log(static_cast<double>(shape.mixedMin));
  double highLog = std::log(static_cast<double>(shape.mixedMax));
  for (int i = 0; i < shape.mixedFiles; ++i) {
    uint64_t size = static_cast<uint64_t>(std::exp(lowLog + (highLog - lowLog) * random.Unit()));
    const std::string& folder = folders[random.Between(0, folders.size() - 1)];
    WriteFile(folder + "/" + Numbered("m", i, ".bin"), size, random, block);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: make_trees OUT_DIR [--tiny] [--seed N]\n", stderr);
    return 2;
  }
  std::string out = argv[1];
  const Shape* shape = &kFull;
  uint64_t seed = 20261216;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tiny") == 0) {
      shape = &kTiny;
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "make_trees: unknown argument \"%s\"\n", argv[i]);
      return 2;
    }
  }
  MakeFolder(out);
  std::vector<uint64_t> block(1 << 17);  // 1 MiB of generated words
  Random random(seed);
  MakeSmall(out + "/small", *shape, random, block);
  MakeLarge(out + "/large", *shape, random, block);
  MakeMixed(out + "/mixed", *shape, random, block);
  return 0;
}
