#!/usr/bin/env node
// Writes the media client library's messages that the room client uses as one .proto file
// (package, names and field numbers as the library's own schema), from the JavaScript the
// library's npm package "@livekit/rtc-ffi-bindings" publishes (generated code of that schema).
// The library skips fields we leave out, so the file holds only what we send and read.
//
//   npm pack @livekit/rtc-ffi-bindings@<version> && tar xzf livekit-rtc-ffi-bindings-<version>.tgz
//   (cd package && npm install @bufbuild/protobuf@1)
//   node tools/livekit_ffi_proto.js package > src/modules/room_media/livekit/livekit_ffi.proto
'use strict';
const path = require('path');

const bindings = path.resolve(process.argv[2] || 'package');
const version = require(path.join(bindings, 'package.json')).version;
const protoFiles = ['ffi', 'room', 'track', 'participant', 'track_publication', 'video_frame', 'audio_frame',
  'handle', 'e2ee', 'stats', 'rpc', 'data_stream', 'data_track'];
const types = new Map();
for (const file of protoFiles) {
  let exported;
  try {
    exported = require(path.join(bindings, 'proto', file + '_pb.js'));
  } catch {
    continue;
  }
  for (const value of Object.values(exported)) {
    if (value && value.typeName) types.set(value.typeName, value);
  }
}

// The oneof members kept in the large unions; every other message is kept whole.
const kept = {
  'livekit.proto.FfiRequest': ['connect', 'disconnect', 'publish_track', 'unpublish_track', 'create_video_track',
    'create_audio_track', 'local_track_mute', 'new_video_stream', 'new_video_source', 'capture_video_frame',
    'new_audio_stream', 'new_audio_source', 'capture_audio_frame', 'ready_for_room_event', 'set_subscribed',
    'set_remote_track_publication_quality'],
  'livekit.proto.FfiResponse': ['connect', 'disconnect', 'publish_track', 'unpublish_track', 'create_video_track',
    'create_audio_track', 'local_track_mute', 'new_video_stream', 'new_video_source', 'capture_video_frame',
    'new_audio_stream', 'new_audio_source', 'capture_audio_frame', 'ready_for_room_event', 'set_subscribed',
    'set_remote_track_publication_quality'],
  'livekit.proto.FfiEvent': ['room_event', 'video_stream_event', 'audio_stream_event', 'connect', 'disconnect',
    'publish_track', 'unpublish_track', 'capture_audio_frame', 'logs', 'panic'],
  'livekit.proto.RoomEvent': ['participant_connected', 'participant_disconnected', 'local_track_published',
    'local_track_unpublished', 'local_track_subscribed', 'track_published', 'track_unpublished', 'track_subscribed',
    'track_unsubscribed', 'track_muted', 'track_unmuted', 'active_speakers_changed', 'room_metadata_changed',
    'participant_metadata_changed', 'participant_name_changed', 'connection_state_changed', 'disconnected',
    'reconnecting', 'reconnected', 'eos', 'room_updated', 'participants_info_changed',
    'participant_permission_changed'],
};

const scalarNames = {1: 'double', 2: 'float', 3: 'int64', 4: 'uint64', 5: 'int32', 6: 'fixed64', 7: 'fixed32',
  8: 'bool', 9: 'string', 12: 'bytes', 13: 'uint32', 15: 'sfixed32', 16: 'sfixed64', 17: 'sint32', 18: 'sint64'};

const used = new Set();
function use(type) {
  if (used.has(type.typeName)) return;
  used.add(type.typeName);
  types.set(type.typeName, type);
  if (!type.fields) return; // an enum
  for (const field of keptFields(type)) {
    if (field.kind === 'message' || field.kind === 'enum') use(field.T);
    if (field.kind === 'map' && field.V.kind !== 'scalar') use(field.V.T);
  }
}
function keptFields(type) {
  const only = kept[type.typeName];
  return type.fields.list().filter((f) => !only || !f.oneof || only.includes(f.name));
}
function short(fullName) {
  return fullName.replace(/^livekit\.proto\./, '');
}
function typeOf(field) {
  if (field.kind === 'scalar') return scalarNames[field.T];
  return short(field.T.typeName);
}
function fieldLine(field, indent, inOneof) {
  let type;
  if (field.kind === 'map') {
    const value = field.V.kind === 'scalar' ? scalarNames[field.V.T] : short(field.V.T.typeName);
    type = `map<${scalarNames[field.K]}, ${value}>`;
  } else {
    type = typeOf(field);
  }
  let label = '';
  if (!inOneof && field.kind !== 'map') label = field.repeated ? 'repeated ' : field.req ? 'required ' : 'optional ';
  const options = [];
  if (field.packed && field.repeated) options.push('packed = true');
  if (field.default !== undefined) {
    const d = field.default;
    options.push('default = ' + (field.kind === 'enum' ? field.T.findNumber(d).name : typeof d === 'string' ? JSON.stringify(d) : String(d)));
  }
  const suffix = options.length ? ` [${options.join(', ')}]` : '';
  return `${indent}${label}${type} ${field.name} = ${field.no}${suffix};`;
}

function emitEnum(type, indent, out) {
  out.push(`${indent}enum ${type.typeName.split('.').pop()} {`);
  for (const value of type.values) out.push(`${indent}  ${value.name} = ${value.no};`);
  out.push(`${indent}}`);
}
function children(fullName) {
  return [...used].filter((n) => n.startsWith(fullName + '.') && !n.slice(fullName.length + 1).includes('.')).sort();
}
function emitMessage(type, indent, out) {
  out.push(`${indent}message ${type.typeName.split('.').pop()} {`);
  for (const child of children(type.typeName)) emitType(types.get(child), indent + '  ', out);
  const oneofs = new Map();
  for (const field of keptFields(type)) {
    if (field.oneof) {
      if (!oneofs.has(field.oneof.name)) {
        oneofs.set(field.oneof.name, []);
        out.push(`__oneof__${field.oneof.name}`);
      }
      oneofs.get(field.oneof.name).push(field);
    } else {
      out.push(fieldLine(field, indent + '  ', false));
    }
  }
  for (const [name, fields] of oneofs) {
    const at = out.indexOf(`__oneof__${name}`);
    const lines = [`${indent}  oneof ${name} {`, ...fields.map((f) => fieldLine(f, indent + '    ', true)), `${indent}  }`];
    out.splice(at, 1, ...lines);
  }
  out.push(`${indent}}`);
}
function emitType(type, indent, out) {
  if (type.fields) emitMessage(type, indent, out);
  else emitEnum(type, indent, out);
}

for (const root of Object.keys(kept)) use(types.get(root));
// Nested types are written inside their parents; their parents must be kept for that.
for (const name of [...used]) {
  for (let p = name.lastIndexOf('.'); p > 'livekit.proto'.length; p = name.lastIndexOf('.', p - 1)) {
    const parent = name.slice(0, p);
    if (types.has(parent)) used.add(parent);
  }
}
const out = [
  `// The messages of the media client library ${version} that the room client uses, with the`,
  '// package, names and numbers of its own schema. Written by tools/livekit_ffi_proto.js.',
  'syntax = "proto2";',
  '',
  'package livekit.proto;',
  '',
];
for (const name of children('livekit.proto')) {
  emitType(types.get(name), '', out);
  out.push('');
}
process.stdout.write(out.join('\n'));
