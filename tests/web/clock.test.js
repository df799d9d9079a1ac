// The clock itself in the browser: its samples against quillrun's, an
// alarm as the user meets it, and a daylight-saving change.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, openBrowser, startClock, waitForStatus } from './helpers.js';

let browser;
before(async () => { browser = await openBrowser(); });
after(async () => { await browser.close(); });

// quillrun from the native tree, or the web tree's under Node.
function quillrun(args) {
  const native = join(ROOT, 'build', 'native', 'quillrun');
  if (existsSync(native)) return execFileSync(native, args, { encoding: 'utf8' });
  return execFileSync('node', ['--no-experimental-fetch', join(ROOT, 'build', 'web', 'quillrun.js'), ...args],
    { encoding: 'utf8' });
}

const toPcm16 = (sample) => {
  let scaled = Math.fround(sample * 32767);
  scaled = scaled >= -32768 ? scaled : -32768;
  scaled = scaled > 32767 ? 32767 : scaled;
  return Math.trunc(scaled);
};

describe('the samples', () => {
  test('Speak time through the worklet equals quillrun\'s output bit for bit, for the same start time and seed', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'quillomat-web-'));
    try {
      const wav = join(folder, 'time.wav');
      const roms = existsSync(join(ROOT, 'build', 'native', 'roms')) ? join(ROOT, 'build', 'native', 'roms')
        : join(ROOT, 'build', 'web', 'roms');
      // Pressed 2.505 s in: within block 251 of 10 ms, before which the worklet presses.
      quillrun(['--roms', roms, '--program-start', '--time', '2027-01-04T07:00:00', '--garbage-seed', '7',
        '--press', 'Time@2.505', '--seconds', '6', '--wav', wav]);
      const bytes = readFileSync(wav);
      const expected = new Int16Array(bytes.buffer.slice(bytes.byteOffset + 44, bytes.byteOffset + bytes.length));
      assert.equal(expected.length, 288000);

      const page = await browser.page();
      const { samples, startFrame } = await page.evaluate(async () => {
        const result = await window.quillomat.renderOffline({
          seconds: 6.1, seed: 7, at: '2027-01-04T07:00:00', script: [{ block: 251, name: 'qwSpeak', args: [0] }],
        });
        return { samples: Array.from(result.samples), startFrame: result.startFrame };
      });
      assert.ok(startFrame >= 0 && startFrame + expected.length <= samples.length, `clock started at frame ${startFrame}`);
      let differ = -1;
      let loud = 0;
      for (let i = 0; i < expected.length; ++i) {
        const got = toPcm16(samples[startFrame + i]);
        if (got !== expected[i] && differ < 0) differ = i;
        if (i > 2.6 * 48000 && Math.abs(got) > 1000) ++loud;
      }
      assert.equal(differ, -1, `first difference at sample ${differ}`);
      assert.ok(loud > 1000, 'the clock spoke after the press');
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('experiments', () => {
  test('a power failure with the battery darkens the display and the mains come back; put back is told', async () => {
    const page = await browser.page('?now=2027-01-04T07:05:00');
    await startClock(page);
    await page.click('#open-experiments');
    await waitForStatus(page, 'Time sync paused while Experiments is open.');
    await page.click('#power-failure');
    await waitForStatus(page, 'Power failure. Running on the backup battery for 3 seconds.');
    await waitForStatus(page, 'Mains power is back.');
    await page.click('#put-back');
    await waitForStatus(page, 'Time, date, alarms, chime and announce put back.');
    // The clock's memory is shown: cell 0x00 holds a digit of the time.
    await page.waitForFunction(() => /^\d+$/.test(document.getElementById('ram-now').textContent));
    await page.click('#experiments-view .close-view');
    await waitForStatus(page, 'Experiments closed. Time sync is back on');
    assert.deepEqual(page.errors, []);
  });
});

describe('alarms', () => {
  test('an alarm set a minute ahead rings, is announced with a notification and title, snoozes and stops', async () => {
    const page = await browser.page('?now=2027-01-04T06:59:50', { permissions: ['notifications'] });
    await startClock(page);
    await page.selectOption('#alarm1-hour', { label: '7' });
    await page.selectOption('#alarm1-minute', { label: '00' });
    await page.selectOption('#alarm1-ampm', { label: 'AM' });
    await page.check('#alarm1-on');
    await waitForStatus(page, (text) => text === 'Alarm 1 on, 7:00 AM.');
    // The page hidden when the alarm rings (another tab in front): headless
    // Chromium keeps every tab visible, so the page is told as a browser
    // tells it.
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const ringing = 'Alarm 1 is ringing. Alt+Shift+O stops it, Alt+Shift+D snoozes.';
    await waitForStatus(page, ringing);
    assert.equal(await page.textContent('#status'), ringing);
    // The title and a notification say which alarm rings.
    assert.equal(await page.title(), ringing + ' - Quillomat');
    assert.deepEqual(await page.evaluate(() => window.quillomat.told.notifications), [ringing]);
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.click('#speak-date');
    await waitForStatus(page, (text) => text === 'Alarm 1 snoozed. Alt+Shift+O cancels it.');
    assert.equal(await page.title(), 'Quillomat');
    await page.click('#stop-alarm');
    await waitForStatus(page, (text) => text === 'Snoozed alarm 1 cancelled. It rings again tomorrow at 7:00 AM.');
    assert.equal(await page.isChecked('#alarm1-on'), true, 'the alarm stays on for tomorrow');
    assert.deepEqual(page.errors, []);
  });

  test('a ringing alarm stops with Stop alarm', async () => {
    const page = await browser.page('?now=2027-01-04T07:29:52');
    await startClock(page);
    await page.selectOption('#alarm2-hour', { label: '7' });
    await page.selectOption('#alarm2-minute', { label: '30' });
    await page.check('#alarm2-on');
    await waitForStatus(page, (text) => text.startsWith('Alarm 2 is ringing.'));
    await page.keyboard.press('Alt+Shift+KeyO');
    await waitForStatus(page, (text) => text === 'Alarm 2 stopped. It rings again tomorrow at 7:30 AM.');
  });

  test('an alarm due while the page\'s sound was stopped (the computer asleep) rings at once and says why', async () => {
    const page = await browser.page('?now=2027-01-04T06:59:50');
    await startClock(page);
    await page.selectOption('#alarm1-hour', { label: '7' });
    await page.check('#alarm1-on');
    await waitForStatus(page, 'Alarm 1 on, 7:00 AM.');
    // The browser stops the page's sound, as when the computer sleeps: the
    // worklet renders nothing until it is resumed after the alarm's minute.
    await page.evaluate(() => window.quillomat.audioContext().suspend());
    await page.waitForFunction(() => window.quillomat.now() > Date.parse('2027-01-04T07:00:05'), null, { polling: 200 });
    await page.evaluate(() => window.quillomat.audioContext().resume());
    await waitForStatus(page, 'Alarm 1 was due at 7:00 AM while the computer was asleep; it is ringing now.');
    await page.click('#stop-alarm');
    await waitForStatus(page, 'Alarm 1 stopped.');
  });

  test('a daylight-saving change that skips the alarm\'s minute rings it once, and says why', async () => {
    // 1:59:50 in New York, ten seconds before 2:00 becomes 3:00.
    const page = await browser.page('?now=2027-03-14T06:59:50Z', { timezoneId: 'America/New_York' });
    await startClock(page);
    await page.selectOption('#alarm1-hour', { label: '2' });
    await page.selectOption('#alarm1-minute', { label: '30' });
    await page.check('#alarm1-on');
    const told = 'Alarm 1 was due at 2:30 AM when the computer\'s clock moved from 2:00 AM to 3:00 AM; it is ringing now.';
    await waitForStatus(page, told);
    await page.click('#stop-alarm');
    await waitForStatus(page, (text) => text === 'Alarm 1 stopped. It rings again tomorrow at 2:30 AM.');
    const statuses = await page.evaluate(() => window.quillomat.told.statuses);
    assert.equal(statuses.filter((text) => text.startsWith(told)).length, 1, statuses.join(' | '));
    assert.equal(statuses.filter((text) => text.startsWith('Alarm 1 is ringing')).length, 0, statuses.join(' | '));
  });
});
