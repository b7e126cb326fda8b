// The icons a team space may show, by their stored names.
import {
  Book,
  Briefcase,
  Building,
  Camera,
  Code,
  Coffee,
  FlaskConical,
  Globe,
  GraduationCap,
  Hammer,
  Headphones,
  Heart,
  Home,
  Leaf,
  Megaphone,
  Package,
  Palette,
  Rocket,
  ShoppingBag,
  Star,
  Truck,
  Users,
  Wrench,
  Zap,
  type LucideIcon,
} from "lucide-react";

export const spaceIcons = {
  briefcase: Briefcase,
  building: Building,
  rocket: Rocket,
  hammer: Hammer,
  wrench: Wrench,
  code: Code,
  palette: Palette,
  camera: Camera,
  headphones: Headphones,
  bag: ShoppingBag,
  truck: Truck,
  leaf: Leaf,
  heart: Heart,
  star: Star,
  zap: Zap,
  flask: FlaskConical,
  cap: GraduationCap,
  book: Book,
  megaphone: Megaphone,
  globe: Globe,
  coffee: Coffee,
  home: Home,
  users: Users,
  package: Package,
} satisfies Record<string, LucideIcon>;

export type SpaceIconName = keyof typeof spaceIcons;

export const isSpaceIconName = (name: string | null | undefined): name is SpaceIconName =>
  typeof name === "string" && Object.prototype.hasOwnProperty.call(spaceIcons, name);

/** The name shown for a space: the workspace's, or "Personal". */
export const spaceName = (workspace: { name: string } | null): string => workspace?.name ?? "Personal";
