// How loud the deck's sound is, as the level meter shows it.

/** The quietest level the meter shows; anything below reads as silence. */
export const FLOOR_DB = -60;

/** The loudness of a block of samples in dB below full scale, held to the meter's floor. */
export function levelDb(samples: Float32Array): number {
  if (samples.length === 0) return FLOOR_DB;
  let sum = 0;
  for (const sample of samples) sum += sample * sample;
  const rms = Math.sqrt(sum / samples.length);
  return rms > 0 ? Math.max(FLOOR_DB, Math.min(0, 20 * Math.log10(rms))) : FLOOR_DB;
}

/** The share of the meter a level fills, 0 at the floor and 1 at full scale. */
export const meterShare = (db: number) => (db - FLOOR_DB) / -FLOOR_DB;
