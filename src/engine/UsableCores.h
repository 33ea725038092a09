#pragma once
// The cores this process may run on: the machine's count, or fewer when it is pinned to some of
// them (taskset, a container's CPU set), so worker pools are not larger than what can run at once.
namespace engine {

unsigned UsableCores();

}  // namespace engine
