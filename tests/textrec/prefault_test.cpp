#include "textrec/prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

struct Mapping {
  explicit Mapping(std::size_t n) : size(n) {
    void* m = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    p = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
  }
  ~Mapping() {
    if (p) ::munmap(p, size);
  }
  // The pages of [from, from + n) that are present.
  std::size_t present(std::size_t from, std::size_t n) const {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((n + page - 1) / page);
    if (::mincore(p + from, n, in.data()) != 0) return 0;
    std::size_t k = 0;
    for (const unsigned char c : in) k += c & 1u;
    return k;
  }
  char* p = nullptr;
  std::size_t size = 0;
};

// The pages of fresh memory are made in one call, and only the whole pages
// of the range; memory already written keeps its bytes.
TEST(Prefault, MakesTheWholePagesAndKeepsTheBytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  Mapping m(16 * page);
  ASSERT_NE(m.p, nullptr);
  ASSERT_EQ(m.present(0, m.size), 0u);
#if defined(MADV_POPULATE_WRITE)
  if (::madvise(m.p, page, MADV_POPULATE_WRITE) != 0) {
    GTEST_SKIP() << "this kernel does not make pages on advice; the reads fault them in";
  }
#else
  GTEST_SKIP() << "built without the advice that makes pages; the reads fault them in";
#endif
  // From the middle of page 1 to the middle of page 9: pages 2 to 8.
  std::memset(m.p + 12 * page, 'x', page);
  textrec::detail::prefault(m.p + page + page / 2, 8 * page);
  EXPECT_EQ(m.present(page, page), 0u);
  EXPECT_EQ(m.present(2 * page, 7 * page), 7u);
  EXPECT_EQ(m.present(9 * page, page), 0u);
  textrec::detail::prefault(m.p + 10 * page, 6 * page);
  EXPECT_EQ(m.present(10 * page, 6 * page), 6u);
  for (std::size_t i = 0; i < page; ++i) ASSERT_EQ(m.p[12 * page + i], 'x') << i;
  EXPECT_EQ(m.p[10 * page], '\0');
}

}  // namespace
