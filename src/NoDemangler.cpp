#include <cstddef>

// The C++ runtime linked into the program names the type of an exception that nobody caught
// through its demangler: some 45 kB of code and tables, resident with the rest of the program,
// for a message main() never lets happen, as it catches every exception. This demangler
// declines every name, and the runtime then prints the type's name as the compiler spelled it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own name, which this replaces
extern "C" char* __cxa_demangle(const char* /*mangled*/, char* /*buffer*/, std::size_t* /*length*/,
                                int* status) {
    if (status != nullptr) *status = -2;
    return nullptr;
}
