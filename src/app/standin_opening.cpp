// DoOpen and OpenWindows are implemented in open_file.cpp.
