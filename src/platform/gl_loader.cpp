// OpenGL, GLU, EGL, zlib and libpng loaded on first use. The program is not linked with their
// libraries: each function it calls (gl_functions.h, zlib_png_functions.h) is an entry point
// here that jumps through a slot of its own. A slot first holds the way to the resolver,
// which opens the function's library (libOpenGL.so.0 or else libGL.so.1 for gl...,
// libGLU.so.1 for glu..., libEGL.so.1 for egl..., libpng16.so.16 for png_..., libz.so.1 for
// the zlib functions; fixed names looked up the usual way), finds the function, puts it in
// the slot and jumps to it with the caller's arguments untouched; later calls jump straight
// to it. So a run that never draws maps none of the GL libraries, and one that reads and
// writes no compressed file and no PNG image maps neither zlib nor libpng.
//
// The entry points are x86-64 assembly (System V calling convention); elsewhere the program
// links the libraries as before (platform/module.cmake) and this file is empty.
#if defined(__x86_64__) && defined(__linux__)
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// One entry point: `name` jumps through its slot; the slot starts at the lazy stub, which
// hands the slot and the function's name to the common resolver.
#define ORMEX_LAZY_FUNCTION(name)                                                                  \
    asm(".pushsection .text\n"                                                                     \
        ".globl " #name "\n"                                                                       \
        ".type " #name ", @function\n" #name ":\n"                                                 \
        "    jmp *ormex_gl_slot_" #name "(%rip)\n"                                                 \
        "ormex_gl_lazy_" #name ":\n"                                                               \
        "    lea ormex_gl_slot_" #name "(%rip), %r11\n"                                            \
        "    lea ormex_gl_name_" #name "(%rip), %r10\n"                                            \
        "    jmp ormex_gl_resolve_common\n"                                                        \
        ".size " #name ", . - " #name "\n"                                                         \
        ".popsection\n"                                                                            \
        ".pushsection .data\n"                                                                     \
        ".balign 8\n"                                                                              \
        "ormex_gl_slot_" #name ": .quad ormex_gl_lazy_" #name "\n"                                 \
        ".popsection\n"                                                                            \
        ".pushsection .rodata\n"                                                                   \
        "ormex_gl_name_" #name ": .asciz \"" #name "\"\n"                                          \
        ".popsection\n");
#define ORMEX_GL_FUNCTION(name) ORMEX_LAZY_FUNCTION(name)
#include "platform/gl_functions.h"
#include "platform/zlib_png_functions.h"
#undef ORMEX_GL_FUNCTION
#undef ORMEX_LAZY_FUNCTION

// The common resolver, reached by a jump from a lazy stub (the caller's return address on
// top of the stack) with the slot in r11 and the name in r10: keeps every register that can
// carry arguments (rdi, rsi, rdx, rcx, r8, r9, rax for variadic calls, xmm0-7), calls
// OrmexResolveGLFunction(slot, name) on a 16-byte aligned stack, puts them back and jumps to
// the function found; stack arguments are where the caller left them.
asm(".pushsection .text\n"
    ".type ormex_gl_resolve_common, @function\n"
    "ormex_gl_resolve_common:\n"
    "    push %rbp\n"
    "    mov %rsp, %rbp\n"
    "    push %rdi\n"
    "    push %rsi\n"
    "    push %rdx\n"
    "    push %rcx\n"
    "    push %r8\n"
    "    push %r9\n"
    "    push %rax\n"
    "    sub $136, %rsp\n"
    "    movdqu %xmm0, 0(%rsp)\n"
    "    movdqu %xmm1, 16(%rsp)\n"
    "    movdqu %xmm2, 32(%rsp)\n"
    "    movdqu %xmm3, 48(%rsp)\n"
    "    movdqu %xmm4, 64(%rsp)\n"
    "    movdqu %xmm5, 80(%rsp)\n"
    "    movdqu %xmm6, 96(%rsp)\n"
    "    movdqu %xmm7, 112(%rsp)\n"
    "    mov %r11, %rdi\n"
    "    mov %r10, %rsi\n"
    "    call OrmexResolveGLFunction@PLT\n"
    "    mov %rax, %r11\n"
    "    movdqu 0(%rsp), %xmm0\n"
    "    movdqu 16(%rsp), %xmm1\n"
    "    movdqu 32(%rsp), %xmm2\n"
    "    movdqu 48(%rsp), %xmm3\n"
    "    movdqu 64(%rsp), %xmm4\n"
    "    movdqu 80(%rsp), %xmm5\n"
    "    movdqu 96(%rsp), %xmm6\n"
    "    movdqu 112(%rsp), %xmm7\n"
    "    add $136, %rsp\n"
    "    pop %rax\n"
    "    pop %r9\n"
    "    pop %r8\n"
    "    pop %rcx\n"
    "    pop %rdx\n"
    "    pop %rsi\n"
    "    pop %rdi\n"
    "    pop %rbp\n"
    "    jmp *%r11\n"
    ".size ormex_gl_resolve_common, . - ormex_gl_resolve_common\n"
    ".popsection\n");

namespace {

// The library of a function by its prefix; opened once, kept to the end of the process.
void *LazyLibrary(const char *name, const char **libraryName) {
    static void *gl = nullptr, *glu = nullptr, *egl = nullptr, *png = nullptr, *z = nullptr;
    void **handle = &gl;
    const char *first = "libOpenGL.so.0", *second = "libGL.so.1";
    if (std::strncmp(name, "egl", 3) == 0) {
        handle = &egl;
        first = second = "libEGL.so.1";
    } else if (std::strncmp(name, "glu", 3) == 0) {
        handle = &glu;
        first = second = "libGLU.so.1";
    } else if (std::strncmp(name, "png_", 4) == 0) {
        handle = &png;
        first = second = "libpng16.so.16";
    } else if (std::strncmp(name, "gl", 2) != 0) {
        handle = &z; // gz..., adler32
        first = second = "libz.so.1";
    }
    *libraryName = first;
    if (!*handle) *handle = dlopen(first, RTLD_NOW | RTLD_LOCAL);
    if (!*handle && second != first) {
        *libraryName = second;
        *handle = dlopen(second, RTLD_NOW | RTLD_LOCAL);
    }
    return *handle;
}

} // namespace

// Called by ormex_gl_resolve_common only. A function that cannot be found ends the process
// with its name: the caller cannot go on without it.
extern "C" void *OrmexResolveGLFunction(void **slot, const char *name) {
    const char *libraryName = nullptr;
    void *library = LazyLibrary(name, &libraryName);
    if (!library) {
        std::fprintf(stderr, "ormex: cannot load %s for %s: %s\n", libraryName, name, dlerror());
        std::abort();
    }
    void *function = dlsym(library, name);
    if (!function) {
        std::fprintf(stderr, "ormex: %s has no %s\n", libraryName, name);
        std::abort();
    }
    // One aligned word: a second thread resolving the same function stores the same value.
    __atomic_store_n(slot, function, __ATOMIC_RELEASE);
    return function;
}

#endif
