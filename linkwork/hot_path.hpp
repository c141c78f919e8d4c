#pragma once

// Marks a function that every exchange with the device runs through (framing, the transport's
// transfer, the answer's first checks), and the status poll, the command sent most often.
//
// The compiler places such functions side by side, apart from the rest of the code. Between
// two exchanges the kernel's network path and the other threads of the process run and push
// the exchange's code out of the caches, so it runs cold each time: packed into a few pages
// and lines it costs a fraction of what it costs spread over the program. Code that runs only
// when a switch is on (a log line, the trace) stays out of these functions.
#define VESTRA_HOT [[gnu::hot]]
