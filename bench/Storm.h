#pragma once
// StormLib exports the compression library's two entry points without
// declaring them in its installed header. Benchmarks only: the viewer never
// links StormLib.

#ifdef DOVREL_HAVE_STORMLIB
extern "C" {
unsigned int implode(unsigned int (*readBuf)(char* buf, unsigned int* size, void* param),
                     void (*writeBuf)(char* buf, unsigned int* size, void* param), char* workBuf, void* param,
                     unsigned int* type, unsigned int* dictionarySize);
unsigned int explode(unsigned int (*readBuf)(char* buf, unsigned int* size, void* param),
                     void (*writeBuf)(char* buf, unsigned int* size, void* param), char* workBuf,
                     void* param);
}
#endif
