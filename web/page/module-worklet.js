// The page's music player on the audio thread: libopenmpt (chiptune3's
// WebAssembly build, used as it is) in an AudioWorkletProcessor. It renders
// ahead a chunk at a time and hands out the browser's 128-frame blocks from
// it, so the audio thread crosses into the library a few dozen times a second
// rather than hundreds, and it posts nothing while the music plays: only
// "loaded", "failed" and "ended", and the position when asked.
//
// The page's messages: {play: ArrayBuffer} (a module, from its start),
// {pause: true|false}, {stop: true}, {position: true}.
import libopenmptFactory from './chiptune3/libopenmpt.worklet.js';

// Frames rendered per call into the library (about 46 ms at 44.1 kHz).
const CHUNK_FRAMES = 2048;
// openmpt_module_render_param's numbers.
const STEREO_SEPARATION_PERCENT = 2;
const INTERPOLATION_FILTER_LENGTH = 3;
// The settings the page's player has always had: endless repeat, full
// stereo separation, libopenmpt's default interpolation filter, and the
// Amiga resampler for Amiga modules.
const REPEAT_FOREVER = -1;
const STEREO_SEPARATION = 100;
const DEFAULT_FILTER = 0;
const CONTROLS = [['render.resampler.emulate_amiga', '1'], ['render.resampler.emulate_amiga_type', 'a1200']];

const library = libopenmptFactory();

class ModuleProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.lib = null;
    this.module = 0;
    this.waiting = null; // a module's bytes that came before the library was ready
    this.paused = false;
    this.ended = false;
    this.chunk = { left: 0, right: 0, frames: 0, at: 0 };
    this.port.onmessage = (message) => this.heard(message.data);
    library.then((lib) => {
      this.lib = lib;
      this.chunk.left = lib._malloc(4 * CHUNK_FRAMES);
      this.chunk.right = lib._malloc(4 * CHUNK_FRAMES);
      if (this.waiting) this.play(this.waiting);
      this.waiting = null;
    }, (error) => this.port.postMessage({ failed: 'the music player did not start (' + error + ')' }));
  }

  heard(message) {
    if (message.play) {
      if (this.lib) this.play(message.play);
      else this.waiting = message.play;
    } else if ('pause' in message) {
      this.paused = message.pause;
    } else if (message.stop) {
      this.waiting = null;
      this.drop();
    } else if (message.position) {
      const seconds = this.module ? this.lib._openmpt_module_get_position_seconds(this.module) : 0;
      this.port.postMessage({ position: seconds });
    }
  }

  play(buffer) {
    this.drop();
    const lib = this.lib;
    const bytes = new Uint8Array(buffer);
    const file = lib._malloc(bytes.byteLength);
    lib.HEAPU8.set(bytes, file);
    this.module = lib._openmpt_module_create_from_memory(file, bytes.byteLength, 0, 0, 0);
    lib._free(file); // the module keeps its own copy
    if (!this.module) {
      this.port.postMessage({ failed: 'libopenmpt could not read the module' });
      return;
    }
    for (const [name, value] of CONTROLS) this.control(name, value);
    lib._openmpt_module_set_repeat_count(this.module, REPEAT_FOREVER);
    lib._openmpt_module_set_render_param(this.module, STEREO_SEPARATION_PERCENT, STEREO_SEPARATION);
    lib._openmpt_module_set_render_param(this.module, INTERPOLATION_FILTER_LENGTH, DEFAULT_FILTER);
    this.ended = false;
    this.port.postMessage({ loaded: true });
  }

  control(name, value) {
    const lib = this.lib;
    const stack = lib.stackSave();
    lib._openmpt_module_ctl_set(this.module, this.onStack(name), this.onStack(value));
    lib.stackRestore(stack);
  }

  onStack(ascii) {
    const at = this.lib.stackAlloc(ascii.length + 1);
    for (let i = 0; i < ascii.length; ++i) this.lib.HEAPU8[at + i] = ascii.charCodeAt(i);
    this.lib.HEAPU8[at + ascii.length] = 0;
    return at;
  }

  drop() {
    if (this.module) this.lib._openmpt_module_destroy(this.module);
    this.module = 0;
    this.chunk.frames = 0;
    this.chunk.at = 0;
  }

  // The next chunk from the library; false at the module's end.
  render() {
    const lib = this.lib;
    const chunk = this.chunk;
    chunk.frames = lib._openmpt_module_read_float_stereo(this.module, sampleRate, CHUNK_FRAMES, chunk.left, chunk.right);
    chunk.at = 0;
    // After the call: a memory growth inside it replaces the heap's buffer.
    chunk.leftSamples = lib.HEAPF32.subarray(chunk.left >> 2, (chunk.left >> 2) + chunk.frames);
    chunk.rightSamples = lib.HEAPF32.subarray(chunk.right >> 2, (chunk.right >> 2) + chunk.frames);
    return chunk.frames > 0;
  }

  process(inputs, outputs) {
    if (!this.module || this.paused || this.ended) return true; // silence
    const [left, right] = outputs[0];
    const chunk = this.chunk;
    for (let written = 0; written < left.length;) {
      if (chunk.at === chunk.frames && !this.render()) {
        this.ended = true;
        this.port.postMessage({ ended: true });
        return true;
      }
      const count = Math.min(left.length - written, chunk.frames - chunk.at);
      for (let i = 0; i < count; ++i) {
        left[written + i] = chunk.leftSamples[chunk.at + i];
        right[written + i] = chunk.rightSamples[chunk.at + i];
      }
      written += count;
      chunk.at += count;
    }
    return true;
  }
}

registerProcessor('dovrel-module', ModuleProcessor);
