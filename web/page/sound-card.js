// The page's sound card: one AudioContext and one player (chiptune3:
// libopenmpt in an AudioWorklet) for the page's life, made only when the
// reader's first gesture meets a run that wants music, so that nothing of the
// player moves before. Each run hands its module over and takes it back.

export class SoundCard {
  constructor(volumeSteps = 16) {
    this.volumeSteps = volumeSteps;
    this.volume = volumeSteps;
    this.muted = false;
    this.wanted = null; // {rate, channels} while a run has the card open
    this.module = null; // the run's module bytes, until the player has them
    this.playing = true;
    this.context = null;
    this.player = null;
    this.output = null;
    this.starting = null;
  }

  // The run opens the card; false when the browser has no audio worklets.
  open(rate, channels) {
    if (typeof AudioWorkletNode === 'undefined') return false;
    this.wanted = { rate, channels };
    this.playing = true;
    return true;
  }

  // The run is over: the music stops and its bytes go.
  close() {
    this.wanted = null;
    this.module = null;
    if (this.player) this.player.stop();
  }

  load(bytes) {
    this.module = bytes;
    this.playing = true;
    if (this.player && this.ready) this.startModule();
  }

  play(playing) {
    this.playing = playing;
    if (this.player && this.ready) {
      if (playing) this.player.unpause();
      else this.player.pause();
    }
  }

  // The reader's gesture: browsers start sound only after one.
  async wake() {
    if (!this.wanted) return;
    if (this.context && this.context.sampleRate !== this.wanted.rate && this.wanted.rate) this.dropContext();
    if (!this.context) this.makeContext();
    if (this.context.state === 'suspended') this.context.resume().catch(() => {});
    this.applyChannels();
    if (!this.starting) this.starting = this.makePlayer();
    await this.starting;
  }

  makeContext() {
    // Background music wants no low latency: larger buffers wake the audio
    // thread less often.
    try {
      this.context = new AudioContext({ sampleRate: this.wanted.rate, latencyHint: 'playback' });
    } catch {
      this.context = new AudioContext({ latencyHint: 'playback' });
    }
    this.output = this.context.createGain();
    this.output.connect(this.context.destination);
    this.applyVolume();
  }

  dropContext() {
    this.context.close().catch(() => {});
    this.context = null;
    this.player = null;
    this.ready = false;
    this.starting = null;
  }

  applyChannels() {
    const mono = this.wanted.channels === 1;
    this.output.channelCount = mono ? 1 : 2;
    this.output.channelCountMode = mono ? 'explicit' : 'max';
  }

  async makePlayer() {
    const context = this.context;
    const { ChiptuneJsPlayer } = await import('./chiptune3/chiptune3.js');
    const player = new ChiptuneJsPlayer({ context, repeatCount: -1 });
    await new Promise((resolve) => player.onInitialized(resolve));
    if (context !== this.context) return;
    player.gain.connect(this.output);
    this.player = player;
    this.ready = true;
    if (this.module) this.startModule();
  }

  startModule() {
    this.player.play(this.module.buffer);
    this.module = null;
    if (!this.playing) this.player.pause();
  }

  applyVolume() {
    if (this.output) this.output.gain.value = this.muted ? 0 : this.volume / this.volumeSteps;
  }

  toggleMute() {
    this.muted = !this.muted;
    this.applyVolume();
    return this.muted;
  }

  changeVolume(step, steps) {
    this.volumeSteps = steps;
    this.volume = Math.max(0, Math.min(steps, this.volume + step));
    this.applyVolume();
    return this.volume;
  }
}
