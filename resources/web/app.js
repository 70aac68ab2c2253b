// SPDX-License-Identifier: GPL-3.0-or-later
// The station page: status and hits live over a WebSocket, reports from the
// activity store as SVG. Nothing here loads from another host.
'use strict';

const MAX_ROWS = 300;
const SVG = 'http://www.w3.org/2000/svg';
const $ = (id) => document.getElementById(id);
const hits = new Map(); // start|frequency|channel -> hit, so a hit shown live is not shown again from the store
let lastStart = Math.floor(Date.now() / 1000) - 3600;
let socket = null;

function pad(n) { return String(n).padStart(2, '0'); }
function timeText(t) {
  const d = new Date(t * 1000);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}
// The time of day; the date too when it is not today's.
function shortTime(t) {
  const full = timeText(t);
  return full.slice(0, 10) === timeText(Date.now() / 1000).slice(0, 10) ? full.slice(11) : full;
}
function cell(text, cls) {
  const td = document.createElement('td');
  td.textContent = text;
  if (cls) td.className = cls;
  return td;
}

function showStatus(s) {
  $('radio').textContent = s.radio;
  $('frequency').textContent = s.frequency;
  $('modulation').textContent = s.modulation;
  $('mode').textContent = s.mode || '-';
  $('channel').textContent = s.channel >= 0 ? String(s.channel).padStart(4, '0') : '-';
  $('service').textContent = s.service;
  $('perminute').textContent = s.hits_last_minute;
  $('signal').style.width = `${(Math.max(0, Math.min(12, s.signal)) * 100) / 12}%`;
  $('signal').parentElement.setAttribute('aria-valuenow', s.signal);
}

function addHit(h, live) {
  const key = `${h.start}|${h.frequency}|${h.channel}`;
  if (hits.has(key)) return;
  hits.set(key, h);
  lastStart = Math.max(lastStart, h.start);
  const tr = document.createElement('tr');
  tr.dataset.start = h.start;
  tr.dataset.key = key;
  tr.dataset.shown = Date.now(); // when it reached the page, for the tests
  tr.title = timeText(h.start);
  tr.append(cell(shortTime(h.start)), cell(h.frequency), cell(String(h.channel).padStart(4, '0'), 'wide'),
            cell(h.modulation, 'wide'), cell(h.seconds), cell(h.signal, 'wide'));
  const service = cell(h.service);
  if (h.audio) {
    const audio = document.createElement('audio');
    audio.controls = true;
    audio.preload = 'none';
    audio.src = h.audio;
    service.append(document.createElement('br'), audio);
  }
  tr.append(service);
  if (live) tr.className = 'new';
  const body = $('hits').tBodies[0];
  let before = body.firstChild;
  while (before && Number(before.dataset.start) > h.start) before = before.nextSibling;
  body.insertBefore(tr, before);
  while (body.rows.length > MAX_ROWS) {
    hits.delete(body.lastChild.dataset.key);
    body.lastChild.remove();
  }
}

async function getJson(path) {
  const reply = await fetch(path, { cache: 'no-store' });
  if (!reply.ok) throw new Error(`${path}: ${reply.status}`);
  return reply.json();
}

async function fillGap() {
  try {
    for (const h of await getJson(`/api/hits?since=${lastStart}`)) addHit(h, false);
  } catch (e) { /* the store may be away; live hits still come */ }
}

function connect() {
  socket = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/ws`);
  socket.onopen = () => {
    $('link').textContent = 'live';
    $('link').className = 'link up';
    fillGap();
    loadCharts();
  };
  socket.onmessage = (event) => {
    const m = JSON.parse(event.data);
    if (m.type === 'status') showStatus(m);
    else if (m.type === 'hit') addHit(m.hit, true);
  };
  socket.onclose = () => {
    $('link').textContent = 'offline';
    $('link').className = 'link down';
    setTimeout(connect, 2000);
  };
}

function svgNode(name, attrs, text) {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  if (text !== undefined) node.textContent = text;
  return node;
}

function drawBusiest(list) {
  const svg = $('busiest');
  svg.replaceChildren();
  const row = 18, label = 150, width = 600;
  svg.setAttribute('viewBox', `0 0 ${width} ${Math.max(1, list.length) * row + 4}`);
  if (!list.length) { svg.append(svgNode('text', { x: 0, y: 14 }, 'No hits stored yet.')); return; }
  const most = Math.max(...list.map((c) => c.hits));
  list.forEach((c, i) => {
    const y = i * row + 2;
    const w = ((width - label - 50) * c.hits) / most;
    const title = svgNode('title', {}, `${c.frequency} MHz ch ${c.channel} ${c.service}: ${c.hits} hits, ${c.seconds} s`);
    const bar = svgNode('rect', { class: 'bar', x: label, y, width: Math.max(1, w), height: row - 4 });
    bar.append(title);
    svg.append(svgNode('text', { x: 0, y: y + 12 }, `${c.frequency} ${c.service}`.slice(0, 24)), bar,
               svgNode('text', { x: label + w + 4, y: y + 12 }, c.hits));
  });
}

function drawHours(report) {
  const svg = $('hours');
  svg.replaceChildren();
  const left = 70, cellW = 22, cellH = 16, top = 14;
  const rows = report.days.length;
  svg.setAttribute('viewBox', `0 0 ${left + 24 * cellW} ${top + (rows + 1) * cellH + 4}`);
  const most = Math.max(1, ...report.days.flatMap((d) => d.hits));
  for (let h = 0; h < 24; h += 3) svg.append(svgNode('text', { x: left + h * cellW, y: 11 }, pad(h)));
  report.days.forEach((d, r) => {
    const y = top + r * cellH;
    svg.append(svgNode('text', { x: 0, y: y + 12 }, d.date.slice(5)));
    d.hits.forEach((n, h) => {
      const rect = svgNode('rect', { class: 'bar', x: left + h * cellW, y, width: cellW - 2, height: cellH - 2,
                                     'fill-opacity': n ? 0.15 + (0.85 * n) / most : 0.04 });
      rect.append(svgNode('title', {}, `${d.date} ${pad(h)}:00 ${n} hits`));
      svg.append(rect);
    });
  });
  const y = top + rows * cellH;
  svg.append(svgNode('text', { x: 0, y: y + 12 }, 'all'));
  const total = Math.max(1, ...report.hours);
  report.hours.forEach((n, h) => {
    const rect = svgNode('rect', { class: 'bar', x: left + h * cellW, y: y + cellH - 2 - ((cellH - 2) * n) / total,
                                   width: cellW - 2, height: ((cellH - 2) * n) / total });
    rect.append(svgNode('title', {}, `${pad(h)}:00 ${n} hits in all`));
    svg.append(rect);
  });
}

function drawHistory(list) {
  const svg = $('history');
  svg.replaceChildren();
  const seconds = list.reduce((s, h) => s + h.seconds, 0);
  $('history-summary').textContent = list.length
    ? `${list.length} hits, ${seconds} s in all; last ${timeText(list[list.length - 1].start)}`
    : 'No hits of this frequency stored.';
  if (!list.length) return;
  const width = 600, height = 60;
  const first = list[0].start, span = Math.max(1, list[list.length - 1].start - first);
  svg.setAttribute('viewBox', `0 0 ${width} ${height + 14}`);
  for (const h of list) {
    const x = ((width - 4) * (h.start - first)) / span;
    const bar = svgNode('rect', { class: 'bar', x, y: height - (height * h.signal) / 12, width: 3, height: (height * h.signal) / 12 || 2 });
    bar.append(svgNode('title', {}, `${timeText(h.start)} ${h.seconds} s level ${h.signal}`));
    svg.append(bar);
  }
  svg.append(svgNode('text', { x: 0, y: height + 12 }, timeText(first)));
}

async function loadCharts() {
  try { drawBusiest(await getJson('/api/busiest?limit=15')); } catch (e) { /* store away */ }
  try { drawHours(await getJson('/api/hours?days=14')); } catch (e) { /* store away */ }
}

$('lookup').addEventListener('submit', async (event) => {
  event.preventDefault();
  const mhz = $('mhz').value.trim().replace(',', '.');
  try { drawHistory(await getJson(`/api/frequency/${encodeURIComponent(mhz)}`)); }
  catch (e) { $('history-summary').textContent = 'Not a frequency in MHz (up to 9999.99999).'; }
});

getJson('/api/status').then(showStatus).catch(() => {});
connect();
setInterval(loadCharts, 60000);
