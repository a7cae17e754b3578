#pragma once
// One fuzz target per file, each written once and run by two drivers: libFuzzer (the
// ZRV_FUZZ build, where the macro gives the file its LLVMFuzzerTestOneInput) and the
// GoogleTest driver of every build, which finds the targets by name.
//
//   ZRV_FUZZ_TARGET(HostWire) { ... data, size ... }
//
// A target checks what must hold for any input with fuzz::Check; a broken rule throws
// fuzz::Finding, which libFuzzer reports as a crash and the test driver as a failure. Only
// the errors the code under test defines may be caught inside a target.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fuzz {

using Target = void (*)(const uint8_t* data, size_t size);

struct Finding : std::logic_error {
    using std::logic_error::logic_error;
};

// Throws Finding naming `rule` when `holds` is false.
void Check(bool holds, const char* rule);

// Makes the Qt application that targets with sockets or event loops need, when the program
// has none yet (the libFuzzer programs).
void NeedApplication();

// Gives a variable a value for as long as it lives, then the one it had: a target leaves
// the program's switches as it found them, for the targets after it in the test driver.
template <typename T>
class Scoped {
public:
    Scoped(T& variable, T value) : variable_(variable), saved_(variable) { variable_ = value; }
    ~Scoped() { variable_ = saved_; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    T& variable_;
    T saved_;
};

// The targets linked into this program, in name order.
struct Registered {
    std::string name;
    Target run;
};
const std::vector<Registered>& Targets();
bool Register(const char* name, Target run);

}  // namespace fuzz

#ifdef ZRV_FUZZ_LIBFUZZER
#define ZRV_FUZZ_ENTRY(name)                                                   \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        name##Target(data, size);                                              \
        return 0;                                                              \
    }
#else
#define ZRV_FUZZ_ENTRY(name) [[maybe_unused]] static const bool name##Registered = fuzz::Register(#name, &name##Target);
#endif

#define ZRV_FUZZ_TARGET(name)                                   \
    static void name##Target(const uint8_t* data, size_t size); \
    ZRV_FUZZ_ENTRY(name)                                        \
    static void name##Target(const uint8_t* data, size_t size)
