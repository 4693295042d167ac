// The page's sound card: one AudioContext and one player (libopenmpt in our
// AudioWorklet, module-worklet.js) for the page's life, made only when the
// reader's first gesture meets a run that wants music, so that nothing of the
// player moves before. Each run hands its module over and takes it back.

// The player's worklet beside this module (the single file puts its own
// address here).
const workletAddress = () => new URL('./module-worklet.js', import.meta.url);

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
    this.positionAsked = [];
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
    this.send({ stop: true });
  }

  // The run's module, played or paused as the run last said (open() starts
  // a run playing), so that a module that comes late keeps the run's word.
  load(bytes) {
    this.module = bytes;
    if (this.player) this.startModule();
  }

  play(playing) {
    this.playing = playing;
    this.send({ pause: !playing });
  }

  send(message) {
    if (this.player) this.player.port.postMessage(message);
  }

  // Seconds into the module, as the player has rendered it; 0 without one.
  position() {
    if (!this.player) return Promise.resolve(0);
    return new Promise((resolve) => {
      this.positionAsked.push(resolve);
      this.send({ position: true });
    });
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
    this.starting = null;
  }

  applyChannels() {
    const mono = this.wanted.channels === 1;
    this.output.channelCount = mono ? 1 : 2;
    this.output.channelCountMode = mono ? 'explicit' : 'max';
  }

  async makePlayer() {
    const context = this.context;
    await context.audioWorklet.addModule(workletAddress());
    if (context !== this.context) return;
    const player = new AudioWorkletNode(context, 'dovrel-module', { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
    player.port.onmessage = (message) => this.heard(message.data);
    player.connect(this.output);
    this.player = player;
    if (this.module) this.startModule();
  }

  heard(message) {
    if ('position' in message) {
      for (const resolve of this.positionAsked.splice(0)) resolve(message.position);
    } else if (message.failed) {
      // The program plays on without its music, as the window does when
      // the sound card is missing; the reason goes to the console.
      console.warn('dovrel: no music: ' + message.failed);
    }
  }

  startModule() {
    this.send({ pause: !this.playing });
    // A copy goes: the page may keep the bytes for another run.
    const bytes = this.module.slice();
    this.player.port.postMessage({ play: bytes.buffer }, [bytes.buffer]);
    this.module = null;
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
