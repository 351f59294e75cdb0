// Compiles nothing of its own: its target holds one kind of precompiled headers that others reuse.
