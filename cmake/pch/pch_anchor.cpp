// The translation unit that compiles the shared precompiled headers; it defines nothing.
