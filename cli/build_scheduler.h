// Several builds at once, their results handed on in the order given.
#ifndef QUORVEL_CLI_BUILD_SCHEDULER_H_
#define QUORVEL_CLI_BUILD_SCHEDULER_H_

#include <cstddef>
#include <functional>

namespace cli {

// Calls build(i) for every i below `count` on up to `jobs` threads, and
// finished(i) on the calling thread in the order of i, as soon as item i
// and every item before it are built. With one item or one job everything
// runs on the calling thread.
void BuildInOrder(size_t count, unsigned jobs, const std::function<void(size_t)>& build,
                  const std::function<void(size_t)>& finished);

}  // namespace cli

#endif  // QUORVEL_CLI_BUILD_SCHEDULER_H_
